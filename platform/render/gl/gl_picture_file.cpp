// Writing a drawn picture to a file: the skin pictures the shop shows are made this way, by the
// same renderer and lights as the game, and kept as PNGs under content/.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/gl/gl_renderer_impl.h"
#include "platform/render/image_file.h"

namespace engine::gl {

bool GlRenderer::save_picture(TextureId id, const std::string& path) {
#ifdef __EMSCRIPTEN__
  // WebGL2 cannot read a texture back; the pictures are made by the desktop tool.
  log_error("render: cannot write " + path + ": pictures are written by the desktop build only");
  (void)id;
  return false;
#else
  if (id == 0 || id > pictures_.size()) {
    log_error("render: cannot write " + path + ": no picture " + std::to_string(id));
    return false;
  }
  const Picture& p = pictures_[id - 1];
  // Pictures are drawn at twice their size; the first mipmap level is the size asked for, and
  // already smoothed.
  const bool drawn = p.path.rfind("<picture", 0) == 0;
  const int level = drawn ? 1 : 0;
  const int w = std::max(1, drawn ? p.size.x / 2 : p.size.x);
  const int h = std::max(1, drawn ? p.size.y / 2 : p.size.y);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glBindTexture(GL_TEXTURE_2D, p.id);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  if (glGetError() != GL_NO_ERROR) {
    log_error("render: cannot write " + path + ": the picture cannot be read back");
    return false;
  }
  // GL's rows run bottom-up, a file's top-down.
  std::vector<std::uint8_t> rows(pixels.size());
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy_n(&pixels[static_cast<std::size_t>(h - 1 - y) * row], row,
                &rows[static_cast<std::size_t>(y) * row]);
  std::string error;
  const bool ok = write_png_file(path, rows, {w, h}, error);
  if (!ok) log_error(error);
  return ok;
#endif
}

}  // namespace engine::gl
