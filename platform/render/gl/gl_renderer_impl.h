#pragma once
// Internal to the GL backend: the renderer's state, shared by the files that each hold one of
// its jobs (set-up and the frame in gl_renderer.cpp, one file per pass, pictures, screenshots).
// Kept out of gl_renderer.h so that no GL header reaches the game.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/gl/gl_api.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gl/glyph_atlas.h"
#include "platform/render/renderer.h"
#include "platform/render/sky.h"
#include "platform/render/utf8.h"

namespace engine::gl {

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei opaque = 0, total = 0;
};

struct Picture {
  GLuint id = 0;
  glm::ivec2 size{0};
  std::string path;
};

struct TextVertex {
  glm::vec3 position;
  glm::vec2 uv;
  glm::vec4 color;
  glm::vec4 outline;
};

struct UiVertex {
  glm::vec2 position;
  glm::vec2 uv;
  glm::vec4 color;
  glm::vec4 outline;
  glm::vec4 shape;
  glm::vec2 params;
};

// One pass over a label's glyphs: the fill and outline colours its vertices carry.
struct TextLayer {
  glm::vec4 fill, outline;
};
// At most two (outline, then fill), held in place: asked for every label of every frame.
struct TextLayers {
  std::array<TextLayer, 2> items;
  std::size_t count = 0;
  const TextLayer* begin() const { return items.data(); }
  const TextLayer* end() const { return items.data() + count; }
};
TextLayers text_layers(const TextStyle& style);

constexpr GLuint kInstanceLoc = 4;  // model matrix columns at 4..7, tint at 8

void float_attribute(GLuint loc, int size, std::size_t stride, std::size_t offset,
                     GLuint divisor = 0);

class GlRenderer final : public Renderer {
 public:
  explicit GlRenderer(const GlRendererOptions& options)
      : Renderer(options.content_root), options_(options) {}
  ~GlRenderer() override;

  bool init();
  TextureId load_texture(const std::string& path) override;
  TextureId create_texture(std::span<const std::uint8_t> rgba, glm::ivec2 size) override;
  TextureId render_picture(MeshId mesh, glm::ivec2 size, const glm::vec3& euler_degrees) override;
  bool save_picture(TextureId id, const std::string& path) override;
  int texture_count() const override { return static_cast<int>(pictures_.size()); }
  glm::ivec2 texture_size(TextureId id) const override {
    return id == 0 || id > pictures_.size() ? glm::ivec2(0) : pictures_[id - 1].size;
  }
  float measure_text(std::string_view utf8, float height) const override {
    if (!atlas_.is_open()) return 0.0f;
    // A label that changes every frame (a climbing count) is measured again each time.
    decode_utf8_into(utf8, measured_);
    return atlas_.measure(measured_) * height;
  }
  bool save_screenshot(const std::string& path) override;
  bool read_pixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size) override;

 protected:
  void upload_mesh(MeshId id, const MeshData& mesh) override;
  void render(const FrameList& frame, RenderStats& stats) override;

 private:
  mutable std::u32string measured_;  // the text measured last, its room kept for the next
  void set_scene_uniforms(GLuint program, const CameraView& cam, const glm::mat4& view_proj);
  int draw_sky(const FrameList& frame, const glm::mat4& view_proj);
  void gather_instances(const FrameList& frame);
  void bind_instances(const GpuMesh& mesh, std::size_t first_instance);
  int draw_batch_range(const MeshBatch& batch, std::size_t first_instance, GLsizei first_index,
                       GLsizei count);
  int draw_meshes(const FrameList& frame, bool translucent_pass);
  int draw_shadows(const FrameList& frame, const glm::mat4& view_proj);
  int draw_texts_3d(const FrameList& frame, const glm::mat4& view_proj);
  int draw_particles(const FrameList& frame, const glm::mat4& view_proj);
  int draw_ui(const FrameList& frame);
  void append_ui_rect(const UiRect& r);
  void append_ui_text(const TextItem& t);

  GlRendererOptions options_;
  mutable GlyphAtlas atlas_;
  bool font_missing_logged_ = false;
  bool frame_error_logged_ = false;
  GLuint mesh_program_ = 0, sky_program_ = 0, sky_mesh_program_ = 0, shadow_program_ = 0,
         particle_program_ = 0;
  GLuint text_program_ = 0, ui_program_ = 0;
  GLuint empty_vao_ = 0;
  GLuint instance_vbo_ = 0;
  GLuint shadow_vao_ = 0, shadow_vbo_ = 0;
  GLuint sky_vao_ = 0, sky_vbo_ = 0;
  GLuint particle_vao_ = 0, particle_vbo_ = 0;
  GLuint text_vao_ = 0, text_vbo_ = 0;
  GLuint ui_vao_ = 0, ui_vbo_ = 0;
  GLuint white_ = 0;
  std::vector<GpuMesh> gpu_meshes_;  // id - 1
  std::vector<Picture> pictures_;    // id - 1

  // Per-frame scratch, kept to avoid reallocating.
  std::vector<MeshInstance> instances_;
  std::vector<MeshInstance> uploaded_;  // what instance_vbo_ holds
  std::vector<float> batch_far_;        // farthest instance of each batch, squared
  GLint unlit_location_ = -1;
  GLint outline_location_ = -1;
  float outline_ = 0.0f;  // this frame's CameraView::outline, for the outlined batches
  std::vector<std::size_t> batch_first_;  // first instance of each batch in instances_
  std::vector<std::size_t> translucent_order_;
  std::vector<SkyVertex> sky_vertices_;  // what sky_vbo_ holds
  CameraView sky_built_for_;             // the view it was built for
  bool sky_built_ = false;
  std::vector<TextVertex> text_vertices_;
  std::vector<UiVertex> ui_vertices_;
  std::vector<UiRun> ui_runs_;
  std::vector<std::size_t> ui_run_start_;  // first vertex of each run in ui_vertices_
  std::vector<GlyphQuad> quads_;
  glm::vec3 eye_{0.0f};
  glm::ivec2 last_viewport_{0};
};

}  // namespace engine::gl
