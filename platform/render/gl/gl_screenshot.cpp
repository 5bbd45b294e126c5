// Reading back the last frame, for screenshots and for tests that check what was drawn.
#include "platform/render/gl/gl_renderer_impl.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/image_file.h"

namespace engine::gl {

bool GlRenderer::read_pixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size) {
  size = last_viewport_;
  const int w = size.x, h = size.y;
  if (w <= 0 || h <= 0) return false;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom-up, a picture's top-down; and the window's alpha means nothing.
  rgba.resize(pixels.size());
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy_n(&pixels[static_cast<std::size_t>(h - 1 - y) * row], row,
                &rgba[static_cast<std::size_t>(y) * row]);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

bool GlRenderer::save_screenshot(const std::string& path) {
  std::vector<std::uint8_t> rgba;
  glm::ivec2 size;
  if (!read_pixels(rgba, size)) {
    log_error("render: cannot write " + path + ": no frame has been drawn yet");
    return false;
  }
  std::string error;
  const bool ok = write_png_file(path, rgba, size, error);
  if (!ok) log_error(error);
  return ok;
}

}  // namespace engine::gl
