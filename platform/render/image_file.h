#pragma once
// Picture files in memory: textures are read through it, screenshots written, and drawn-frame
// tests look at the screenshots without reaching for the image library themselves.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct ImagePixels {
  /// Pixels in pixels; {0, 0} when nothing was read.
  glm::ivec2 size{0};
  /// RGBA, 8 bits a channel, rows from the top.
  std::vector<std::uint8_t> rgba;

  /// The pixel at (x, y) from the top-left corner; black outside the picture.
  glm::u8vec4 at(int x, int y) const;
};

/// Reads a PNG (or any picture the backend's image library knows). False with `error` set
/// ("render: cannot read <path>: ...") when the file is missing or not a picture.
bool read_image_file(const std::string& path, ImagePixels& out, std::string& error);

/// Writes RGBA pixels (rows from the top) as a PNG. False with `error` set
/// ("render: cannot write <path>: ...").
bool write_png_file(const std::string& path, const std::vector<std::uint8_t>& rgba, glm::ivec2 size,
                    std::string& error);

}  // namespace engine
