#pragma once
// Downloads and caches the promoted games' animated images. Each image is kept in the data
// folder under its server name, with its version text (`Md5`) in the preference store under the
// same name; a cached copy is used while the stored text still equals the server's. Names come
// from the server, so only a plain file name is ever stored; any other is fetched and used, not
// stored. A changed image replaces the cached file whole before its new version text is stored.
// A cached copy that no longer decodes is deleted and fetched again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/sequence.h"
#include "platform/core/signal.h"
#include "services/ads/daru_voze_info.h"

class GifNet : public engine::Component {
 public:
  static GifNet* instance;
  /// A live GifNet, else one added to the object named "IronManager", else a new object of that
  /// name (kept across scene loads).
  static GifNet* Instance(engine::Engine& engine);

  /// Runs once every promoted image has been downloaded (GifFinish is connected while active).
  engine::Signal<> GifCallBack;
  /// Every promoted image is ready.
  bool GifLoaded = false;

  /// Starts downloading the answer's images; a null answer or one without images counts as
  /// ready at once (with nothing to show).
  void DownloadIronRes(const DaruVozeInfo* daruVozeInfo);
  /// Timed sequence: one image, from the cache or the server.
  engine::Sequence DownloadImgAndGif(IronGifInfo iron, bool isGif);
  /// Writes the bytes as `name` in the data folder, replacing an older copy whole; false with
  /// `error` set when the name is refused or the write fails.
  bool CreateModelFile(const std::string& name, const std::vector<std::uint8_t>& info,
                       std::string& error);
  /// Entry `id` of the downloaded images; entry 0 when `id` is out of range; null when none.
  std::shared_ptr<const IronGifInfo> GetGifInfo(int id) const;
  void GifFinish();

  /// True when a cached copy is a GIF that decodes within the caps; else `error` says why.
  bool cached_copy_decodes(const std::vector<std::uint8_t>& bytes, std::string& error);
  /// Empty when `name` can be a cache file and a preference key; else why not.
  std::string cache_refusal(const std::string& name);
  int downloads_outstanding() const { return _gifNum; }
  std::size_t downloaded() const { return _gifs.size(); }

  void awake() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  std::vector<std::shared_ptr<IronGifInfo>> _gifs;  // in the order the downloads finished
  int _gifNum = 0;
  engine::Connection finish_;
};
