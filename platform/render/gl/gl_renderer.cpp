// The GL backend. Sections: GPU objects - set-up - meshes and pictures - the frame's passes
// (sky, opaque meshes, shadows, see-through meshes, 3D text, particles, UI) - screenshot.
#include "platform/render/gl/gl_renderer.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

#include <SDL.h>
#include <SDL_image.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/render/gl/gl_api.h"
#include "platform/render/gl/gl_shaders.h"
#include "platform/render/gl/glyph_atlas.h"
#include "platform/render/utf8.h"

namespace engine {
namespace {

using gl::GlyphAtlas;
using gl::GlyphQuad;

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
std::vector<TextLayer> text_layers(const TextStyle& style) {
  const glm::vec4 c = style.color, o = style.outline_color;
  if (!style.outline || o.a <= 0.0f) return {{c, glm::vec4(glm::vec3(c), 0.0f)}};
  return {{glm::vec4(glm::vec3(o), 0.0f), o}, {c, glm::vec4(glm::vec3(c), 0.0f)}};
}

constexpr GLuint kInstanceLoc = 4;  // model matrix columns at 4..7, tint at 8

class GlRenderer final : public Renderer {
 public:
  explicit GlRenderer(const GlRendererOptions& options) : Renderer(options.content_root), options_(options) {}
  ~GlRenderer() override;

  bool init();
  TextureId load_texture(const std::string& path) override;
  TextureId render_picture(MeshId mesh, glm::ivec2 size, const glm::vec3& euler_degrees) override;
  glm::ivec2 texture_size(TextureId id) const override {
    return id == 0 || id > pictures_.size() ? glm::ivec2(0) : pictures_[id - 1].size;
  }
  float measure_text(std::string_view utf8, float height) const override {
    return atlas_.is_open() ? atlas_.measure(decode_utf8(utf8)) * height : 0.0f;
  }
  bool save_screenshot(const std::string& path) override;
  bool read_pixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size) override;

 protected:
  void upload_mesh(MeshId id, const MeshData& mesh) override;
  void render(const FrameList& frame, RenderStats& stats) override;

 private:
  void set_scene_uniforms(GLuint program, const CameraView& cam, const glm::mat4& view_proj);
  void bind_instances(const GpuMesh& mesh, std::size_t first_instance);
  int draw_batch_range(const MeshBatch& batch, std::size_t first_instance, GLsizei first_index, GLsizei count);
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
  GLuint mesh_program_ = 0, sky_program_ = 0, shadow_program_ = 0, particle_program_ = 0;
  GLuint text_program_ = 0, ui_program_ = 0;
  GLuint empty_vao_ = 0;
  GLuint instance_vbo_ = 0;
  GLuint shadow_vao_ = 0, shadow_vbo_ = 0;
  GLuint particle_vao_ = 0, particle_vbo_ = 0;
  GLuint text_vao_ = 0, text_vbo_ = 0;
  GLuint ui_vao_ = 0, ui_vbo_ = 0;
  GLuint white_ = 0;
  std::vector<GpuMesh> gpu_meshes_;  // id - 1
  std::vector<Picture> pictures_;    // id - 1

  // Per-frame scratch, kept to avoid reallocating.
  std::vector<MeshInstance> instances_;
  std::vector<std::size_t> batch_first_;  // first instance of each batch in instances_
  std::vector<std::size_t> translucent_order_;
  std::vector<TextVertex> text_vertices_;
  std::vector<UiVertex> ui_vertices_;
  std::vector<GlyphQuad> quads_;
  glm::vec3 eye_{0.0f};
  glm::ivec2 last_viewport_{0};
};

// ---- set-up --------------------------------------------------------------------------------

GlRenderer::~GlRenderer() {
  for (GpuMesh& m : gpu_meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (Picture& p : pictures_) glDeleteTextures(1, &p.id);
  const GLuint vaos[] = {empty_vao_, shadow_vao_, particle_vao_, text_vao_, ui_vao_};
  glDeleteVertexArrays(5, vaos);
  const GLuint buffers[] = {instance_vbo_, shadow_vbo_, particle_vbo_, text_vbo_, ui_vbo_};
  glDeleteBuffers(5, buffers);
  glDeleteTextures(1, &white_);
  for (GLuint p : {mesh_program_, sky_program_, shadow_program_, particle_program_, text_program_, ui_program_})
    if (p) glDeleteProgram(p);
}

void float_attribute(GLuint loc, int size, std::size_t stride, std::size_t offset, GLuint divisor = 0) {
  glEnableVertexAttribArray(loc);
  glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                        reinterpret_cast<const void*>(offset));
  glVertexAttribDivisor(loc, divisor);
}

bool GlRenderer::init() {
  const GLubyte* version = glGetString(GL_VERSION);
  if (!version) {
    log_error("render: no current GL context; the GL renderer needs a window first");
    return false;
  }
  log_info(std::string("render: GL ") + reinterpret_cast<const char*>(version) + " on " +
           reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  const bool es = options_.gles;
  mesh_program_ = gl::build_program(gl::kMeshVertex, gl::kMeshFragment, es, "mesh");
  sky_program_ = gl::build_program(gl::kSkyVertex, gl::kSkyFragment, es, "sky");
  shadow_program_ = gl::build_program(gl::kShadowVertex, gl::kShadowFragment, es, "shadow");
  particle_program_ = gl::build_program(gl::kParticleVertex, gl::kParticleFragment, es, "particle");
  text_program_ = gl::build_program(gl::kText3dVertex, gl::kText3dFragment, es, "text");
  ui_program_ = gl::build_program(gl::kUiVertex, gl::kUiFragment, es, "ui");
  if (!mesh_program_ || !sky_program_ || !shadow_program_ || !particle_program_ || !text_program_ || !ui_program_)
    return false;

  glGenVertexArrays(1, &empty_vao_);
  glGenBuffers(1, &instance_vbo_);

  glGenVertexArrays(1, &shadow_vao_);
  glGenBuffers(1, &shadow_vbo_);
  glBindVertexArray(shadow_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, shadow_vbo_);
  float_attribute(0, 4, sizeof(ShadowItem), offsetof(ShadowItem, center), 1);
  float_attribute(1, 4, sizeof(ShadowItem), offsetof(ShadowItem, axis_x), 1);

  glGenVertexArrays(1, &particle_vao_);
  glGenBuffers(1, &particle_vbo_);
  glBindVertexArray(particle_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
  float_attribute(0, 4, sizeof(ParticleQuad), offsetof(ParticleQuad, position), 1);
  float_attribute(1, 4, sizeof(ParticleQuad), offsetof(ParticleQuad, color), 1);

  glGenVertexArrays(1, &text_vao_);
  glGenBuffers(1, &text_vbo_);
  glBindVertexArray(text_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, text_vbo_);
  float_attribute(0, 3, sizeof(TextVertex), offsetof(TextVertex, position));
  float_attribute(1, 2, sizeof(TextVertex), offsetof(TextVertex, uv));
  float_attribute(2, 4, sizeof(TextVertex), offsetof(TextVertex, color));
  float_attribute(3, 4, sizeof(TextVertex), offsetof(TextVertex, outline));

  glGenVertexArrays(1, &ui_vao_);
  glGenBuffers(1, &ui_vbo_);
  glBindVertexArray(ui_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
  float_attribute(0, 2, sizeof(UiVertex), offsetof(UiVertex, position));
  float_attribute(1, 2, sizeof(UiVertex), offsetof(UiVertex, uv));
  float_attribute(2, 4, sizeof(UiVertex), offsetof(UiVertex, color));
  float_attribute(3, 4, sizeof(UiVertex), offsetof(UiVertex, outline));
  float_attribute(4, 4, sizeof(UiVertex), offsetof(UiVertex, shape));
  float_attribute(5, 2, sizeof(UiVertex), offsetof(UiVertex, params));
  glBindVertexArray(0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  std::string font = options_.font_path;
  if (font.empty()) font = gl::find_font_file("DejaVu Sans:bold");
  if (font.empty()) log_error("render: fontconfig finds no font (install fonts-dejavu-core); text is not drawn");
  else atlas_.open(font, options_.font_pixels);

  if (const GLenum err = glGetError(); err != GL_NO_ERROR) {
    log_error("render: GL error " + std::to_string(err) + " while setting up");
    return false;
  }
  return true;
}

// ---- meshes and pictures ---------------------------------------------------------------------

void GlRenderer::upload_mesh(MeshId id, const MeshData& mesh) {
  if (gpu_meshes_.size() < id) gpu_meshes_.resize(id);
  GpuMesh& g = gpu_meshes_[id - 1];
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    float_attribute(0, 3, sizeof(Vertex), offsetof(Vertex, position));
    float_attribute(1, 3, sizeof(Vertex), offsetof(Vertex, normal));
    float_attribute(2, 4, sizeof(Vertex), offsetof(Vertex, color));
    float_attribute(3, 1, sizeof(Vertex), offsetof(Vertex, emissive));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    for (GLuint i = 0; i < 5; ++i) float_attribute(kInstanceLoc + i, 4, sizeof(MeshInstance), i * 16, 1);
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
               mesh.vertices.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  g.opaque = static_cast<GLsizei>(mesh.opaque_index_count);
  g.total = static_cast<GLsizei>(mesh.indices.size());
}

TextureId GlRenderer::load_texture(const std::string& path) {
  for (std::size_t i = 0; i < pictures_.size(); ++i)
    if (pictures_[i].path == path) return static_cast<TextureId>(i + 1);
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) {
    log_error("render: cannot read the picture " + path + ": " + IMG_GetError());
    return 0;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) {
    log_error("render: cannot convert the picture " + path + ": " + SDL_GetError());
    return 0;
  }
  Picture p;
  p.path = path;
  p.size = {s->w, s->h};
  glGenTextures(1, &p.id);
  glBindTexture(GL_TEXTURE_2D, p.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, s->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s->w, s->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, s->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  SDL_FreeSurface(s);
  pictures_.push_back(p);
  return static_cast<TextureId>(pictures_.size());
}

TextureId GlRenderer::render_picture(MeshId mesh, glm::ivec2 size, const glm::vec3& euler_degrees) {
  const MeshData* data = mesh_data(mesh);
  if (!data || data->indices.empty() || size.x <= 0 || size.y <= 0 || size.x > 2048 || size.y > 2048) {
    log_error("render: cannot make a picture of mesh " + std::to_string(mesh) + " at " + std::to_string(size.x) + "x" +
              std::to_string(size.y));
    return 0;
  }
  // Drawn at twice the size: the mipmaps then smooth the edges that no multisampling softens here.
  const glm::ivec2 px = size * 2;
  Picture p;
  p.size = px;
  p.path = "<picture of mesh " + std::to_string(mesh) + ">";
  glGenTextures(1, &p.id);
  glBindTexture(GL_TEXTURE_2D, p.id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, px.x, px.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  GLuint depth = 0, fbo = 0;
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, px.x, px.y);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.id, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    // The model's bounding sphere, centred and turned, fills the narrower side of the view.
    const Bounds& b = data->bounds;
    const float radius = std::max(0.5f * glm::length(b.size()), 1e-4f);
    const glm::mat4 world = glm::mat4_cast(quat_from_euler_degrees(euler_degrees)) *
                            glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / radius)) * glm::translate(glm::mat4(1.0f), -b.center());
    const float fov = 30.0f;
    const float aspect = static_cast<float>(px.x) / static_cast<float>(px.y);
    const float half = std::atan(std::tan(glm::radians(fov * 0.5f)) * std::min(aspect, 1.0f));
    CameraView cam;
    cam.viewport = px;
    cam.look_at({0, 0, -1.02f / std::sin(half)}, {0, 0, 0}, fov, 0.05f, 50.0f);
    cam.fog_start = cam.fog_end = 1e6f;
    const glm::vec3 saved_eye = eye_;
    eye_ = cam.eye();
    glViewport(0, 0, px.x, px.y);
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glUseProgram(mesh_program_);
    set_scene_uniforms(mesh_program_, cam, cam.projection * cam.view);
    glUniform1f(glGetUniformLocation(mesh_program_, "u_unlit"), 0.0f);
    const MeshInstance one{world, glm::vec4(1.0f)};
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof one, &one, GL_STREAM_DRAW);
    const GpuMesh& g = gpu_meshes_[mesh - 1];
    bind_instances(g, 0);
    if (g.opaque > 0) glDrawElementsInstanced(GL_TRIANGLES, g.opaque, GL_UNSIGNED_INT, nullptr, 1);
    if (g.total > g.opaque) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      glDrawElementsInstanced(GL_TRIANGLES, g.total - g.opaque, GL_UNSIGNED_INT,
                              reinterpret_cast<const void*>(static_cast<std::size_t>(g.opaque) * sizeof(std::uint32_t)), 1);
      glDepthMask(GL_TRUE);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBindVertexArray(0);
    eye_ = saved_eye;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &depth);
  if (!complete || glGetError() != GL_NO_ERROR) {
    log_error("render: cannot draw a picture of mesh " + std::to_string(mesh) + " (no usable offscreen target)");
    glDeleteTextures(1, &p.id);
    return 0;
  }
  glBindTexture(GL_TEXTURE_2D, p.id);
  glGenerateMipmap(GL_TEXTURE_2D);
  pictures_.push_back(p);
  return static_cast<TextureId>(pictures_.size());
}

// ---- the frame -------------------------------------------------------------------------------

void GlRenderer::set_scene_uniforms(GLuint program, const CameraView& cam, const glm::mat4& view_proj) {
  auto loc = [&](const char* name) { return glGetUniformLocation(program, name); };
  glUniformMatrix4fv(loc("u_view_proj"), 1, GL_FALSE, glm::value_ptr(view_proj));
  glUniform3fv(loc("u_eye"), 1, glm::value_ptr(eye_));
  glUniform4fv(loc("u_fog_color"), 1, glm::value_ptr(cam.fog_color));
  glUniform2f(loc("u_fog_range"), cam.fog_start, cam.fog_end);
  glUniform3fv(loc("u_sun_dir"), 1, glm::value_ptr(cam.lighting.sun_direction));
  glUniform3fv(loc("u_sun_color"), 1, glm::value_ptr(cam.lighting.sun_color));
  glUniform3fv(loc("u_sky_light"), 1, glm::value_ptr(cam.lighting.sky_light));
  glUniform3fv(loc("u_ground_light"), 1, glm::value_ptr(cam.lighting.ground_light));
}

void GlRenderer::bind_instances(const GpuMesh& mesh, std::size_t first) {
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  for (GLuint i = 0; i < 5; ++i)
    glVertexAttribPointer(kInstanceLoc + i, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          reinterpret_cast<const void*>(first * sizeof(MeshInstance) + i * 16));
}

int GlRenderer::draw_batch_range(const MeshBatch& batch, std::size_t first, GLsizei first_index, GLsizei count) {
  const GpuMesh& mesh = gpu_meshes_[batch.mesh - 1];
  const void* offset = reinterpret_cast<const void*>(static_cast<std::size_t>(first_index) * sizeof(std::uint32_t));
  glUniform1f(glGetUniformLocation(mesh_program_, "u_unlit"), batch.unlit ? 1.0f : 0.0f);
  const auto n = static_cast<GLsizei>(batch.instances.size());
  if (instancing()) {
    bind_instances(mesh, first);
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, offset, n);
    return 1;
  }
  // One plain draw per instance: the instance values become constant attributes.
  glBindVertexArray(mesh.vao);
  for (GLuint i = 0; i < 5; ++i) glDisableVertexAttribArray(kInstanceLoc + i);
  for (GLsizei k = 0; k < n; ++k) {
    const MeshInstance& inst = instances_[first + static_cast<std::size_t>(k)];
    for (GLuint i = 0; i < 4; ++i) glVertexAttrib4fv(kInstanceLoc + i, glm::value_ptr(inst.world[static_cast<int>(i)]));
    glVertexAttrib4fv(kInstanceLoc + 4, glm::value_ptr(inst.tint));
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, offset);
  }
  for (GLuint i = 0; i < 5; ++i) glEnableVertexAttribArray(kInstanceLoc + i);
  return n;
}

int GlRenderer::draw_meshes(const FrameList& frame, bool translucent_pass) {
  int calls = 0;
  if (!translucent_pass) {
    for (std::size_t b = 0; b < frame.batch_count; ++b) {
      const MeshBatch& batch = frame.batches[b];
      if (!batch.translucent && batch.opaque_indices > 0)
        calls += draw_batch_range(batch, batch_first_[b], 0, static_cast<GLsizei>(batch.opaque_indices));
    }
    return calls;
  }
  for (std::size_t b : translucent_order_) {
    const MeshBatch& batch = frame.batches[b];
    const GLsizei first = batch.translucent ? 0 : static_cast<GLsizei>(batch.opaque_indices);
    const GLsizei count = static_cast<GLsizei>(batch.opaque_indices + batch.translucent_indices) - first;
    if (count > 0) calls += draw_batch_range(batch, batch_first_[b], first, count);
  }
  return calls;
}

int GlRenderer::draw_shadows(const FrameList& frame, const glm::mat4& view_proj) {
  if (frame.shadows.empty()) return 0;
  glUseProgram(shadow_program_);
  set_scene_uniforms(shadow_program_, frame.camera, view_proj);
  glBindVertexArray(shadow_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, shadow_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.shadows.size() * sizeof(ShadowItem)),
               frame.shadows.data(), GL_STREAM_DRAW);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -2.0f);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(frame.shadows.size()));
  glDisable(GL_POLYGON_OFFSET_FILL);
  return 1;
}

int GlRenderer::draw_texts_3d(const FrameList& frame, const glm::mat4& view_proj) {
  if (frame.texts_3d.empty()) return 0;
  if (!atlas_.is_open()) {
    if (!font_missing_logged_) log_warning("render: no font, 3D text is skipped");
    font_missing_logged_ = true;
    return 0;
  }
  text_vertices_.clear();
  for (const TextItem& t : frame.texts_3d) {
    quads_.clear();
    atlas_.layout(t.text, t.style.align, quads_);
    const float h = t.style.height;
    // Outlines of the whole label first, letters over them: a neighbour's outline must not bite
    // into a letter. The shader takes the fill where red covers, the outline where green does;
    // each layer gets colours that silence the other.
    for (const TextLayer& layer : text_layers(t.style)) {
      for (const GlyphQuad& q : quads_) {
        auto at = [&](float x, float y) { return glm::vec3(t.world * glm::vec4(x * h, y * h, 0.0f, 1.0f)); };
        const TextVertex v[4] = {{at(q.p0.x, q.p0.y), {q.uv0.x, q.uv1.y}, layer.fill, layer.outline},
                                 {at(q.p1.x, q.p0.y), {q.uv1.x, q.uv1.y}, layer.fill, layer.outline},
                                 {at(q.p1.x, q.p1.y), {q.uv1.x, q.uv0.y}, layer.fill, layer.outline},
                                 {at(q.p0.x, q.p1.y), {q.uv0.x, q.uv0.y}, layer.fill, layer.outline}};
        text_vertices_.insert(text_vertices_.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
      }
    }
  }
  atlas_.upload();
  if (text_vertices_.empty()) return 0;
  glUseProgram(text_program_);
  set_scene_uniforms(text_program_, frame.camera, view_proj);
  glUniform1i(glGetUniformLocation(text_program_, "u_atlas"), 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, atlas_.texture());
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(text_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, text_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(text_vertices_.size() * sizeof(TextVertex)),
               text_vertices_.data(), GL_STREAM_DRAW);
  glDisable(GL_CULL_FACE);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(text_vertices_.size()));
  glEnable(GL_CULL_FACE);
  return 1;
}

int GlRenderer::draw_particles(const FrameList& frame, const glm::mat4& view_proj) {
  if (frame.particles.empty()) return 0;
  glUseProgram(particle_program_);
  glUniformMatrix4fv(glGetUniformLocation(particle_program_, "u_view_proj"), 1, GL_FALSE, glm::value_ptr(view_proj));
  const glm::mat4& v = frame.camera.view;
  // The view's rows are the camera's axes in world space.
  const glm::vec3 right(v[0][0], v[1][0], v[2][0]), up(v[0][1], v[1][1], v[2][1]);
  glUniform3fv(glGetUniformLocation(particle_program_, "u_cam_right"), 1, glm::value_ptr(right));
  glUniform3fv(glGetUniformLocation(particle_program_, "u_cam_up"), 1, glm::value_ptr(up));
  glBindVertexArray(particle_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.particles.size() * sizeof(ParticleQuad)),
               frame.particles.data(), GL_STREAM_DRAW);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(frame.particles.size()));
  glEnable(GL_CULL_FACE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return 1;
}

void GlRenderer::append_ui_rect(const UiRect& r) {
  const glm::vec2 lo = -r.pivot * r.size, hi = (glm::vec2(1.0f) - r.pivot) * r.size;
  const glm::vec2 centre = (lo + hi) * 0.5f, half = glm::abs(r.size) * 0.5f;
  const float a = glm::radians(r.rotation_degrees);
  const float c = std::cos(a), s = std::sin(a);
  const float radius = std::clamp(r.corner_radius, 0.0f, std::min(half.x, half.y));
  const float kind = r.texture != 0 ? 2.0f : 0.0f;
  auto corner = [&](glm::vec2 p, glm::vec2 uv) {
    const glm::vec2 placed = r.position + glm::vec2(p.x * c - p.y * s, p.x * s + p.y * c);
    return UiVertex{placed, uv, r.color, glm::vec4(0.0f), glm::vec4(p - centre, half), {radius, kind}};
  };
  const UiVertex v[4] = {corner({lo.x, lo.y}, {r.uv.x, r.uv.w}), corner({hi.x, lo.y}, {r.uv.z, r.uv.w}),
                         corner({hi.x, hi.y}, {r.uv.z, r.uv.y}), corner({lo.x, hi.y}, {r.uv.x, r.uv.y})};
  ui_vertices_.insert(ui_vertices_.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
}

void GlRenderer::append_ui_text(const TextItem& t) {
  quads_.clear();
  atlas_.layout(t.text, t.style.align, quads_);
  const float h = t.style.height;
  for (const TextLayer& layer : text_layers(t.style)) {
    for (const GlyphQuad& q : quads_) {
      auto at = [&](float x, float y, float u, float v) {
        return UiVertex{t.position + glm::vec2(x, y) * h, {u, v}, layer.fill, layer.outline, glm::vec4(0.0f), {0.0f, 1.0f}};
      };
      const UiVertex v[4] = {at(q.p0.x, q.p0.y, q.uv0.x, q.uv1.y), at(q.p1.x, q.p0.y, q.uv1.x, q.uv1.y),
                             at(q.p1.x, q.p1.y, q.uv1.x, q.uv0.y), at(q.p0.x, q.p1.y, q.uv0.x, q.uv0.y)};
      ui_vertices_.insert(ui_vertices_.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
    }
  }
}

int GlRenderer::draw_ui(const FrameList& frame) {
  if (frame.ui_order.empty()) return 0;
  const std::vector<UiRun> runs = ui_runs(frame);
  ui_vertices_.clear();
  std::vector<std::size_t> run_start;
  for (const UiRun& run : runs) {
    run_start.push_back(ui_vertices_.size());
    for (std::size_t i = run.begin; i < run.end; ++i) {
      const UiItem& item = frame.ui_order[i];
      if (item.kind == UiItem::Rect) append_ui_rect(frame.ui_rects[item.index]);
      else if (atlas_.is_open()) append_ui_text(frame.ui_texts[item.index]);
    }
  }
  run_start.push_back(ui_vertices_.size());
  atlas_.upload();

  const float scale = ui_scale(frame.camera.viewport, frame.camera.ui_reference, frame.camera.ui_match);
  const glm::vec2 canvas = glm::vec2(frame.camera.viewport) / scale;
  glUseProgram(ui_program_);
  glUniform2fv(glGetUniformLocation(ui_program_, "u_canvas"), 1, glm::value_ptr(canvas));
  glUniform1f(glGetUniformLocation(ui_program_, "u_pixels_per_unit"), scale);
  glUniform1i(glGetUniformLocation(ui_program_, "u_picture"), 0);
  glUniform1i(glGetUniformLocation(ui_program_, "u_atlas"), 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, atlas_.is_open() ? atlas_.texture() : white_);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(ui_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vertices_.size() * sizeof(UiVertex)),
               ui_vertices_.data(), GL_STREAM_DRAW);
  int calls = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const TextureId tex = runs[r].texture;
    glBindTexture(GL_TEXTURE_2D, tex != 0 && tex <= pictures_.size() ? pictures_[tex - 1].id : white_);
    const auto count = static_cast<GLsizei>(run_start[r + 1] - run_start[r]);
    // An empty run (text with no font) still counts, as the null renderer counts it.
    if (count > 0) glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run_start[r]), count);
    ++calls;
  }
  return calls;
}

void GlRenderer::render(const FrameList& frame, RenderStats& stats) {
  const CameraView& cam = frame.camera;
  const glm::mat4 view_proj = cam.projection * cam.view;
  eye_ = cam.eye();
  last_viewport_ = cam.viewport;
  int calls = 0;

  glViewport(0, 0, cam.viewport.x, cam.viewport.y);
  glDepthMask(GL_TRUE);
  glClearColor(cam.fog_color.r, cam.fog_color.g, cam.fog_color.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Sky.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glUseProgram(sky_program_);
  auto sky = [&](const char* n) { return glGetUniformLocation(sky_program_, n); };
  const glm::mat4 inv = glm::inverse(view_proj);
  glUniformMatrix4fv(sky("u_inv_view_proj"), 1, GL_FALSE, glm::value_ptr(inv));
  glUniform4fv(sky("u_sky_top"), 1, glm::value_ptr(cam.sky_top));
  glUniform4fv(sky("u_sky_bottom"), 1, glm::value_ptr(cam.sky_bottom));
  glUniform4fv(sky("u_horizon"), 1, glm::value_ptr(cam.fog_color));
  glUniform3fv(sky("u_sun_dir"), 1, glm::value_ptr(cam.lighting.sun_direction));
  glUniform3fv(sky("u_sun_color"), 1, glm::value_ptr(cam.lighting.sun_color));
  set_scene_uniforms(sky_program_, cam, view_proj);
  glUniform4fv(sky("u_ground"), 1, glm::value_ptr(cam.ground_color));
  glUniform1f(sky("u_ground_height"), cam.ground_height);
  glBindVertexArray(empty_vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++calls;

  // Instances of every batch in one buffer; batches with see-through parts are sorted far to
  // near so that blending composes in the right order.
  instances_.clear();
  batch_first_.assign(frame.batch_count, 0);
  translucent_order_.clear();
  std::vector<float> batch_far(frame.batch_count, 0.0f);
  for (std::size_t b = 0; b < frame.batch_count; ++b) {
    const MeshBatch& batch = frame.batches[b];
    batch_first_[b] = instances_.size();
    instances_.insert(instances_.end(), batch.instances.begin(), batch.instances.end());
    auto depth = [&](const MeshInstance& i) {
      const glm::vec3 d = glm::vec3(i.world[3]) - eye_;
      return glm::dot(d, d);
    };
    auto first = instances_.begin() + static_cast<std::ptrdiff_t>(batch_first_[b]);
    if (!batch.translucent && batch.translucent_indices == 0) {
      // Near to far, so that the depth test throws away the hidden parts of a dense swarm before
      // they are shaded.
      if (batch.instances.size() > 16)
        std::sort(first, instances_.end(), [&](const MeshInstance& a, const MeshInstance& c) { return depth(a) < depth(c); });
      continue;
    }
    std::sort(first, instances_.end(), [&](const MeshInstance& a, const MeshInstance& c) { return depth(a) > depth(c); });
    batch_far[b] = first == instances_.end() ? 0.0f : depth(*first);  // squared: only compared
    translucent_order_.push_back(b);
  }
  std::sort(translucent_order_.begin(), translucent_order_.end(),
            [&](std::size_t a, std::size_t b) { return batch_far[a] > batch_far[b]; });
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(MeshInstance)),
               instances_.data(), GL_STREAM_DRAW);

  // Opaque meshes. The camera's left-handed projection mirrors the winding: front faces run
  // clockwise on screen.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glUseProgram(mesh_program_);
  set_scene_uniforms(mesh_program_, cam, view_proj);
  calls += draw_meshes(frame, false);

  // Everything blended from here on writes no depth.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  calls += draw_shadows(frame, view_proj);
  if (!translucent_order_.empty()) {
    glUseProgram(mesh_program_);
    set_scene_uniforms(mesh_program_, cam, view_proj);
    calls += draw_meshes(frame, true);
  }
  calls += draw_texts_3d(frame, view_proj);
  calls += draw_particles(frame, view_proj);

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  calls += draw_ui(frame);

  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  stats.draw_calls = calls;
  if (const GLenum err = glGetError(); err != GL_NO_ERROR && !frame_error_logged_) {
    log_error("render: GL error " + std::to_string(err) + " during a frame (further ones are not reported)");
    frame_error_logged_ = true;
  }
}

// ---- screenshot ------------------------------------------------------------------------------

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
    std::copy_n(&pixels[static_cast<std::size_t>(h - 1 - y) * row], row, &rgba[static_cast<std::size_t>(y) * row]);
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
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), size.x, size.y, 32, size.x * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    log_error("render: cannot write " + path + ": " + SDL_GetError());
    return false;
  }
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  if (!ok) log_error("render: cannot write " + path + ": " + IMG_GetError());
  return ok;
}

}  // namespace

std::unique_ptr<Renderer> create_gl_renderer(const GlRendererOptions& options) {
  auto r = std::make_unique<GlRenderer>(options);
  if (!r->init()) return nullptr;
  return r;
}

}  // namespace engine
