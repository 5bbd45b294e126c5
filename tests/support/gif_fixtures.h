#pragma once
// Small GIF files made with giflib's encoder, for the decoder and promotion tests and the local
// promotion server: animated pictures whose frames differ, and hostile files.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qf_test {

inline int gif_write_to_vector(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

/// `frames` frames of w x h: frame i is filled with colours[i % 4] and carries a white band
/// that moves down with i, so every frame looks different. `delay_cs`: hundredths of a second.
inline std::vector<std::uint8_t> make_animated_gif(int w, int h, int frames, int delay_cs,
                                                   std::array<std::uint32_t, 4> colours = {
                                                       0xE74C3C, 0x27AE60, 0x2980B9, 0xF1C40F}) {
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_write_to_vector, &error);
  if (!gif) return out;
  GifColorType palette[8] = {};
  for (int i = 0; i < 4; ++i)
    palette[i] = {static_cast<GifByteType>(colours[i] >> 16),
                  static_cast<GifByteType>(colours[i] >> 8), static_cast<GifByteType>(colours[i])};
  palette[4] = {255, 255, 255};
  ColorMapObject* map = GifMakeMapObject(8, palette);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 8, 0, map);
  std::vector<GifPixelType> row(static_cast<std::size_t>(w));
  const int band = std::max(1, h / 6);
  for (int f = 0; f < frames; ++f) {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, delay_cs, NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    const int top = (f * band) % h;
    for (int y = 0; y < h; ++y) {
      const bool in_band = y >= top && y < top + band;
      for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = in_band ? 4 : f % 4;
      EGifPutLine(gif, row.data(), w);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

/// A valid header that declares a w x h picture and then ends (a "bomb" when w, h are huge).
inline std::vector<std::uint8_t> gif_header_only(int w, int h) {
  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  out.push_back(static_cast<std::uint8_t>(w & 0xff));
  out.push_back(static_cast<std::uint8_t>(w >> 8));
  out.push_back(static_cast<std::uint8_t>(h & 0xff));
  out.push_back(static_cast<std::uint8_t>(h >> 8));
  out.insert(out.end(), {0x00, 0x00, 0x00, 0x3b});
  return out;
}

/// The first bytes of a PNG file, as a server might send instead of a GIF.
inline std::vector<std::uint8_t> png_bytes() {
  return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1};
}

inline std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace qf_test
