// Picture files in the browser build: stb_image reads them, stb_image_write writes PNGs (the
// desktop uses SDL_image for both).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO_DEPRECATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>

#include "platform/render/image_file.h"

namespace engine {

glm::u8vec4 ImagePixels::at(int x, int y) const {
  // Outside the picture reads as transparent black, so a caller may sample past the edges.
  if (x < 0 || y < 0 || x >= size.x || y >= size.y) return {0, 0, 0, 0};
  // Widened before multiplying, so a large picture cannot overflow int. In a picture 10 wide,
  // pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size.x) +
                         static_cast<std::size_t>(x)) *
                        4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool read_image_file(const std::string& path, ImagePixels& out, std::string& error) {
  // Cleared first, so a failed read leaves an empty picture and not the previous one.
  out = ImagePixels{};
  int w = 0, h = 0, channels = 0;
  // The 4 asks for RGBA whatever the file holds; channels receives the file's own count and must
  // not be used to size the buffer.
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    error = "render: cannot read " + path + ": " + stbi_failure_reason();
    return false;
  }
  out.size = {w, h};
  out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(pixels);
  return true;
}

bool write_png_file(const std::string& path, const std::vector<std::uint8_t>& rgba, glm::ivec2 size,
                    std::string& error) {
  // The writer gets a bare pointer and trusts the size, so the buffer must hold exactly width *
  // height * 4 bytes.
  if (size.x <= 0 || size.y <= 0 ||
      rgba.size() != static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4) {
    error = "render: cannot write " + path + ": no pixels";
    return false;
  }
  if (!stbi_write_png(path.c_str(), size.x, size.y, 4, rgba.data(), size.x * 4)) {
    error = "render: cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace engine
