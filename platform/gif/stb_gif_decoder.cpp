#include "platform/gif/stb_gif_decoder.h"

#include <cstring>

// Its own private copy of the loader, GIF only: the program's other pictures may use another
// stb_image (or none) without a clash.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>

namespace engine {
namespace {

/// What the walk over the file's blocks found.
struct GifShape {
  int width = 0, height = 0;
  int frames = 0;
};

/// Walks the header and every block; empty when the file's structure is sound and within the
/// caps, else why not. Pixels are not decoded here.
std::string check_shape(std::span<const std::uint8_t> b, const GifLimits& limits, GifShape& shape) {
  const std::string cut = "the GIF is cut short";
  std::size_t at = 0;
  auto have = [&](std::size_t n) { return at + n <= b.size(); };
  auto u16 = [&](std::size_t i) { return b[i] | (b[i + 1] << 8); };
  auto skip_sub_blocks = [&]() {
    for (;;) {
      if (!have(1)) return false;
      const std::size_t n = b[at++];
      if (n == 0) return true;
      if (!have(n)) return false;
      at += n;
    }
  };
  if (!have(13)) return cut;
  shape.width = u16(6);
  shape.height = u16(8);
  const int w = shape.width, h = shape.height;
  if (w <= 0 || h <= 0 || w > limits.max_width || h > limits.max_height)
    return "picture of " + std::to_string(w) + "x" + std::to_string(h) +
           " is outside the allowed 1.." + std::to_string(limits.max_width) + "x" +
           std::to_string(limits.max_height);
  const std::uint8_t packed = b[10];
  at = 13;
  if (packed & 0x80) at += 3u * (2u << (packed & 7));
  for (;;) {
    if (!have(1)) return cut;
    const std::uint8_t kind = b[at++];
    if (kind == 0x3B) break;
    if (kind == 0x21) {
      if (!have(1)) return cut;
      ++at;  // the extension's label
      if (!skip_sub_blocks()) return cut;
      continue;
    }
    if (kind != 0x2C) return "the GIF holds an unknown block";
    if (!have(9)) return cut;
    const int left = u16(at), top = u16(at + 2), fw = u16(at + 4), fh = u16(at + 6);
    const std::uint8_t local = b[at + 8];
    at += 9;
    const std::int64_t frames = shape.frames + 1;
    if (frames > limits.max_frames || frames * w * h > limits.max_total_pixels)
      return "more than " + std::to_string(limits.max_frames) + " frames or " +
             std::to_string(limits.max_total_pixels) + " pixels in all (a GIF bomb?)";
    if (fw <= 0 || fh <= 0 || left + fw > w || top + fh > h)
      return "frame " + std::to_string(frames) + " lies outside the picture";
    if (local & 0x80) at += 3u * (2u << (local & 7));
    if (!have(1)) return cut;
    ++at;  // the LZW code size
    if (!skip_sub_blocks()) return cut;
    shape.frames = static_cast<int>(frames);
  }
  if (shape.frames == 0) return "the GIF holds no frame";
  return {};
}

class StbGifDecoder final : public GifDecoder {
 public:
  bool decode(std::span<const std::uint8_t> bytes, const GifLimits& limits, GifImage& out,
              std::string& error) override {
    out = {};
    if (!looks_like_gif(bytes)) return error = "not a GIF file", false;
    GifShape shape;
    if (std::string why = check_shape(bytes, limits, shape); !why.empty())
      return error = why, false;
    // stb's own loop (stbi_load_gif_from_memory) hands the frame before the previous one over
    // at a wrong address (before its buffer), which a frame restored to that one reads: this
    // loop drives stb's frame reader itself and hands over the right frame.
    stbi__context context;
    stbi__start_mem(&context, bytes.data(), static_cast<int>(bytes.size()));
    stbi__gif gif;
    std::memset(&gif, 0, sizeof gif);
    GifImage image;
    image.size = {shape.width, shape.height};
    const std::size_t frame_bytes =
        static_cast<std::size_t>(shape.width) * static_cast<std::size_t>(shape.height) * 4;
    const stbi_uc* two_back = nullptr;
    std::string why;
    for (;;) {
      int channels = 0;
      stbi_uc* frame =
          stbi__gif_load_next(&context, &gif, &channels, 4, const_cast<stbi_uc*>(two_back));
      if (frame == reinterpret_cast<stbi_uc*>(&context)) break;  // the trailer
      if (!frame) {
        why = std::string("cannot decode the GIF: ") + stbi_failure_reason();
        break;
      }
      // stb agrees with the walk, or the file fooled one of them: trust neither then.
      if (gif.w != shape.width || gif.h != shape.height ||
          static_cast<int>(image.frames.size()) >= shape.frames) {
        why = "cannot decode the GIF: its blocks and its pictures disagree";
        break;
      }
      GifFrame& f = image.frames.emplace_back();
      f.rgba.assign(frame, frame + frame_bytes);
      // stb gives milliseconds (the file's hundredths times ten).
      f.delay_seconds = static_cast<float>(gif.delay) / 1000.0f;
      if (image.frames.size() >= 2) two_back = image.frames[image.frames.size() - 2].rgba.data();
    }
    STBI_FREE(gif.out);
    STBI_FREE(gif.history);
    STBI_FREE(gif.background);
    if (why.empty() && static_cast<int>(image.frames.size()) != shape.frames)
      why = "cannot decode the GIF: its blocks and its pictures disagree";
    if (!why.empty()) return error = why, false;
    out = std::move(image);
    return true;
  }
};

}  // namespace

std::unique_ptr<GifDecoder> make_stb_gif_decoder() { return std::make_unique<StbGifDecoder>(); }

}  // namespace engine
