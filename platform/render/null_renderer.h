#pragma once
// The headless renderer: keeps the meshes and the frame's draw list, counts what a real backend
// would draw (the same draw-call count as the GL backend), and touches neither GL nor SDL video.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/renderer.h"

namespace engine {

class NullRenderer : public Renderer {
 public:
  explicit NullRenderer(std::string content_root = "content") : Renderer(std::move(content_root)) {}

  /// An id for an existing file (it is not decoded); 0 with a "render:" line if it is missing.
  TextureId load_texture(const std::string& path) override;
  /// An id for pixels that are not drawn (0 for a bad size or too few bytes).
  TextureId create_texture(std::span<const std::uint8_t> rgba, glm::ivec2 size) override;
  /// An id for a picture that is not drawn (0 for a bad mesh or size).
  TextureId render_picture(MeshId mesh, glm::ivec2 size, const glm::vec3& euler_degrees) override;
  /// Unknown without decoding: {0, 0}.
  glm::ivec2 texture_size(TextureId) const override { return {0, 0}; }
  int texture_count() const override { return static_cast<int>(textures_.size()); }
  /// Estimated from the letter count (a glyph is about 0.62 of the cap height at this font's
  /// proportions), so that headless layout is close to a drawn one.
  float measure_text(std::string_view utf8, float height) const override;
  /// There are no pixels: false, with a "render:" line.
  bool save_screenshot(const std::string& path) override;
  bool read_pixels(std::vector<std::uint8_t>&, glm::ivec2& size) override {
    size = {0, 0};
    return false;
  }

  /// The last frame's draw list, as the backend received it (tests read it).
  const FrameList& last_frame() const { return *last_; }
  int frames_rendered() const { return frames_; }
  /// Measures texts with a real font instead of estimating (a headless layout check).
  void set_text_measure(std::function<float(std::string_view, float)> measure) {
    measure_ = std::move(measure);
  }

 protected:
  void upload_mesh(MeshId, const MeshData&) override { ++uploads_; }
  void render(const FrameList& frame, RenderStats& stats) override;

 private:
  std::vector<std::string> textures_;
  const FrameList* last_ = &empty_;
  FrameList empty_;
  int frames_ = 0;
  int uploads_ = 0;
  std::function<float(std::string_view, float)> measure_;
  mutable std::u32string measured_;  // the text measured last, its room kept for the next
};

}  // namespace engine
