/*
 * Builds a texture's mip chain on the CPU and uploads it level by level. Each level is averaged
 * from the one above it, down to a single texel, and the texture's level range is then set to
 * match. The caller must have the target texture bound to GL_TEXTURE_2D.
 */
#include "platform/render/gl/gl_mipmaps.h"

#include <algorithm>

namespace engine::gl {

// Writes the next smaller level to `out`, which must not be the storage behind `above`, and
// returns its size. A side never drops below 1.
glm::ivec2 half_level(const std::uint8_t* above, glm::ivec2 size, int channels,
                      std::vector<std::uint8_t>& out) {
  const glm::ivec2 half(std::max(1, size.x / 2), std::max(1, size.y / 2));
  out.resize(static_cast<std::size_t>(half.x) * static_cast<std::size_t>(half.y) *
             static_cast<std::size_t>(channels));
  for (int y = 0; y < half.y; ++y) {
    // The texels this one covers; an odd last row or column joins the last texel.
    const int y0 = std::min(2 * y, size.y - 1);
    // With 5 rows halved to 2, row 0 covers 0 to 1 and row 1 covers 2 to 4.
    const int y1 = y + 1 == half.y ? size.y - 1 : std::min(2 * y + 1, size.y - 1);
    for (int x = 0; x < half.x; ++x) {
      const int x0 = std::min(2 * x, size.x - 1);
      const int x1 = x + 1 == half.x ? size.x - 1 : std::min(2 * x + 1, size.x - 1);
      for (int c = 0; c < channels; ++c) {
        int sum = 0, n = 0;
        for (int yy = y0; yy <= y1; ++yy)
          for (int xx = x0; xx <= x1; ++xx, ++n)
            sum += above[(static_cast<std::size_t>(yy) * static_cast<std::size_t>(size.x) +
                          static_cast<std::size_t>(xx)) *
                             static_cast<std::size_t>(channels) +
                         static_cast<std::size_t>(c)];
        // Adding n / 2 rounds to nearest: a sum of 10 over 4 texels gives 3, not 2.
        out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(half.x) +
             static_cast<std::size_t>(x)) *
                static_cast<std::size_t>(channels) +
            static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + n / 2) / n);
      }
    }
  }
  return half;
}

void upload_with_mipmaps(GLenum internal, GLenum format, const std::uint8_t* pixels,
                         glm::ivec2 size, bool allocate) {
  const int channels = format == GL_RG ? 2 : 4;
  // Rows are tightly packed; at the default alignment of 4, a 10-byte row would be read as 12.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  auto put = [&](int level, glm::ivec2 s, const std::uint8_t* data) {
    if (allocate)
      glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(internal), s.x, s.y, 0, format,
                   GL_UNSIGNED_BYTE, data);
    else
      glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, s.x, s.y, format, GL_UNSIGNED_BYTE, data);
  };
  put(0, size, pixels);
  std::vector<std::uint8_t> a, b;
  const std::uint8_t* above = pixels;
  int level = 0;
  while (size.x > 1 || size.y > 1) {
    size = half_level(above, size, channels, a);
    put(++level, size, a.data());
    // The level just made becomes the source, and the older buffer is free to overwrite.
    std::swap(a, b);
    above = b.data();
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
}

}  // namespace engine::gl
