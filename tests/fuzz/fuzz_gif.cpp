// A GIF file from outside, through both decoders (giflib on the desktop, stb_image in the
// browser): whole frames within the caps, or a refusal with an error and nothing kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "platform/gif/giflib_decoder.h"
#include "platform/gif/stb_gif_decoder.h"

namespace {

int check(engine::GifDecoder* decoder, const std::uint8_t* data, std::size_t size) {
  engine::GifLimits limits;
  limits.max_width = 256;
  limits.max_height = 256;
  limits.max_frames = 32;
  limits.max_total_pixels = 256 * 256 * 8;
  engine::GifImage image;
  std::string error;
  if (!decoder->decode(std::span<const std::uint8_t>(data, size), limits, image, error)) {
    if (error.empty() || !image.frames.empty()) std::abort();
    return 0;
  }
  const auto bytes =
      static_cast<std::size_t>(image.size.x) * static_cast<std::size_t>(image.size.y) * 4;
  if (image.size.x > limits.max_width || image.size.y > limits.max_height ||
      static_cast<int>(image.frames.size()) > limits.max_frames)
    std::abort();
  for (const auto& f : image.frames)
    if (f.rgba.size() != bytes) std::abort();
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<engine::GifDecoder> giflib = engine::make_giflib_decoder();
  static const std::unique_ptr<engine::GifDecoder> stb = engine::make_stb_gif_decoder();
  check(giflib.get(), data, size);
  return check(stb.get(), data, size);
}
