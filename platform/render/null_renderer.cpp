/*
 * Stands in for a real renderer without drawing: it hands out texture ids, estimates text widths
 * and notes the frames it is given. The three ways to make a texture share one list of names,
 * where an id is the position plus one and 0 means failure. Entries are only appended here, which
 * keeps earlier ids valid.
 */
#include "platform/render/null_renderer.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/render/utf8.h"

namespace engine {

TextureId NullRenderer::load_texture(const std::string& path) {
  // A known path returns its first id without looking at the disk again. Failures are not stored,
  // so a later call tries again.
  if (auto it = std::find(textures_.begin(), textures_.end(), path); it != textures_.end())
    return static_cast<TextureId>(it - textures_.begin() + 1);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    log_error("render: " + path + ": no such picture");
    return 0;
  }
  textures_.push_back(path);
  return static_cast<TextureId>(textures_.size());
}

TextureId NullRenderer::create_texture(std::span<const std::uint8_t> rgba, glm::ivec2 size) {
  // Four bytes a pixel: 2x2 needs at least 16, and extra bytes are accepted.
  if (size.x <= 0 || size.y <= 0 || size.x > 4096 || size.y > 4096 ||
      rgba.size() < static_cast<std::size_t>(size.x) * size.y * 4) {
    log_error("render: cannot make a picture of " + std::to_string(size.x) + "x" +
              std::to_string(size.y) + " pixels from " + std::to_string(rgba.size()) + " bytes");
    return 0;
  }
  textures_.push_back("<picture of pixels " + std::to_string(textures_.size() + 1) + ">");
  return static_cast<TextureId>(textures_.size());
}

TextureId NullRenderer::render_picture(MeshId mesh, glm::ivec2 size, const glm::vec3&) {
  if (!mesh_data(mesh) || size.x <= 0 || size.y <= 0 || size.x > 4096 || size.y > 4096) {
    log_error("render: cannot make a picture of mesh " + std::to_string(mesh) + " at " +
              std::to_string(size.x) + "x" + std::to_string(size.y));
    return 0;
  }
  textures_.push_back("<picture of mesh " + std::to_string(mesh) + ">");
  return static_cast<TextureId>(textures_.size());
}

float NullRenderer::measure_text(std::string_view utf8, float height) const {
  if (measure_) return measure_(utf8, height);
  // The widest line counts and line breaks add nothing: "abc\nde" at height 10 gives 3 * 10 * 0.62
  // = 18.6.
  std::size_t longest = 0, line = 0;
  decode_utf8_into(utf8, measured_);
  for (char32_t c : measured_) {
    line = c == U'\n' ? 0 : line + 1;
    longest = std::max(longest, line);
  }
  return static_cast<float>(longest) * height * 0.62f;
}

bool NullRenderer::save_screenshot(const std::string& path) {
  log_error("render: cannot write " + path + ": the headless renderer draws no pixels");
  return false;
}

void NullRenderer::render(const FrameList& frame, RenderStats& stats) {
  stats.draw_calls = count_draw_calls(frame, instancing());
  // Keeps a pointer, not a copy, so the frame must outlive any later use of it.
  last_ = &frame;
  ++frames_;
}

}  // namespace engine
