/*
 * Converts between picture files and tightly packed RGBA bytes through SDL surfaces, which each
 * function frees before it returns.
 */
#include "platform/render/image_file.h"

#include <algorithm>

#include <SDL.h>
#include <SDL_image.h>

namespace engine {

glm::u8vec4 ImagePixels::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= size.x || y >= size.y) return {0, 0, 0, 0};
  // Four bytes a pixel: in a picture 10 wide, (3, 2) starts at (2 * 10 + 3) * 4 = 92.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size.x) +
                         static_cast<std::size_t>(x)) *
                        4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool read_image_file(const std::string& path, ImagePixels& out, std::string& error) {
  // Cleared first, so a failed read leaves no earlier picture behind.
  out = ImagePixels{};
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) {
    error = "render: cannot read " + path + ": " + IMG_GetError();
    return false;
  }
  // RGBA32 means the byte order R, G, B, A in memory on either endianness, so rows can be copied
  // as they are.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) {
    error = "render: cannot convert " + path + ": " + SDL_GetError();
    return false;
  }
  out.size = {s->w, s->h};
  const std::size_t row = static_cast<std::size_t>(s->w) * 4;
  out.rgba.resize(row * static_cast<std::size_t>(s->h));
  const auto* pixels = static_cast<const std::uint8_t*>(s->pixels);
  // SDL may pad its rows, so pitch can exceed row; copying row by row drops the padding.
  for (int y = 0; y < s->h; ++y)
    std::copy_n(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(s->pitch), row,
                out.rgba.data() + static_cast<std::size_t>(y) * row);
  SDL_FreeSurface(s);
  return true;
}

bool write_png_file(const std::string& path, const std::vector<std::uint8_t>& rgba, glm::ivec2 size,
                    std::string& error) {
  // The buffer must hold exactly width * height * 4 bytes, as SDL takes the pointer without a
  // length.
  if (size.x <= 0 || size.y <= 0 ||
      rgba.size() != static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4) {
    error = "render: cannot write " + path + ": no pixels";
    return false;
  }
  // SDL only reads the pixels through the surface; the cast does not write to them.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), size.x, size.y, 32,
                                         size.x * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    error = "render: cannot write " + path + ": " + SDL_GetError();
    return false;
  }
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  // Frees only the surface; the pixels stay with the caller's vector.
  SDL_FreeSurface(s);
  if (!ok) error = "render: cannot write " + path + ": " + IMG_GetError();
  return ok;
}

}  // namespace engine
