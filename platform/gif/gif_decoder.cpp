/*
 * Tells a GIF by its six-byte signature alone; shorter input is refused before the compare.
 */
#include "platform/gif/gif_decoder.h"

#include <cstring>

namespace engine {

bool looks_like_gif(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 6) return false;
  return std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0;
}

}  // namespace engine
