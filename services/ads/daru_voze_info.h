#pragma once
// The makers' cross-promotion answer: where the more-games and rate buttons lead, and the
// other games to promote. The facade holds it once the server has answered (null until then).
#include <cstdint>
#include <string>
#include <vector>

struct IronGifInfo {
  std::string Img;  // file name of the animated image on the server and in the local cache
  std::string Md5;  // version text of the image
  std::string Url;  // page opened when the image is tapped
  /// Not part of the answer: the downloaded image file.
  std::vector<std::uint8_t> GifImg;
};

struct DaruVozeInfo {
  /// Rate button target: a store page, or exactly "0" for the in-app review prompt; empty hides it.
  std::string Googleurl;
  /// More-games button target; empty hides it.
  std::string Moreurl;
  int SplashNum = 0;
  std::vector<IronGifInfo> Splashgames;
  std::vector<IronGifInfo> Recomgames;
};
