#pragma once
// The platform's GIF decoder: an animated GIF in memory becomes whole frames (every frame
// composed onto the full picture, as a viewer shows it) with their delays. Files come from
// outside, so the decoder is given caps and refuses, before it allocates, a picture that would
// need more than they allow.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/engine.h"

namespace engine {

struct GifLimits {
  /// Pixels across and down of the picture.
  int max_width = 1024;
  int max_height = 1024;
  /// Frames in one file.
  int max_frames = 300;
  /// width x height x frames: what the decoded frames cost (4 bytes each).
  std::int64_t max_total_pixels = 16 * 1024 * 1024;
};

struct GifFrame {
  /// RGBA, 8 bits a channel, rows from the top; size is the picture's.
  std::vector<std::uint8_t> rgba;
  /// Seconds this frame stays on screen (the file's hundredths; 0 when it gives none).
  float delay_seconds = 0.0f;
};

struct GifImage {
  glm::ivec2 size{0};
  std::vector<GifFrame> frames;
};

class GifDecoder : public Engine::ServiceBase {
 public:
  ~GifDecoder() override = default;
  /// False with `error` set (and `out` empty) for a file that is not a GIF, is cut short or
  /// breaks a cap.
  virtual bool decode(std::span<const std::uint8_t> bytes, const GifLimits& limits, GifImage& out,
                      std::string& error) = 0;
};

/// True when the bytes begin as a GIF file does ("GIF87a" or "GIF89a").
bool looks_like_gif(std::span<const std::uint8_t> bytes);

}  // namespace engine
