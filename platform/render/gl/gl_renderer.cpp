// The GL backend's set-up and the order of a frame's passes; each pass lives in its own file
// (gl_*_pass.cpp). Sections: GPU objects / set-up / the frame.
#include "platform/render/gl/gl_renderer_impl.h"

#include <memory>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "platform/core/log.h"
#include "platform/render/gl/gl_shaders.h"

namespace engine::gl {

// ---- GPU objects ---------------------------------------------------------------------------

GlRenderer::~GlRenderer() {
  // GL ignores the name 0 in these calls, so objects that init never reached need no test.
  for (GpuMesh& m : gpu_meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (Picture& p : pictures_) glDeleteTextures(1, &p.id);
  const GLuint vaos[] = {empty_vao_, shadow_vao_, particle_vao_, text_vao_, ui_vao_, sky_vao_};
  // The count must match the array above, and so must the one for the buffers: a new vertex array
  // or buffer has to be added to the list and counted.
  glDeleteVertexArrays(6, vaos);
  const GLuint buffers[] = {instance_vbo_, shadow_vbo_, particle_vbo_,
                            text_vbo_,     ui_vbo_,     sky_vbo_};
  glDeleteBuffers(6, buffers);
  glDeleteTextures(1, &white_);
  for (GLuint p : {mesh_program_, sky_program_, sky_mesh_program_, shadow_program_,
                   particle_program_, text_program_, ui_program_})
    if (p) glDeleteProgram(p);
}

// Records the attribute in the vertex array bound now, reading from the GL_ARRAY_BUFFER bound now,
// so both must be bound first, as new_vertex_array leaves them. Stride and offset are in bytes.
// Divisor 0 steps once per vertex, 1 once per instance.
void float_attribute(GLuint loc, int size, std::size_t stride, std::size_t offset, GLuint divisor) {
  glEnableVertexAttribArray(loc);
  glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                        reinterpret_cast<const void*>(offset));
  glVertexAttribDivisor(loc, divisor);
}

namespace {
// A vertex array with a buffer of its own, both left bound for the attributes that follow.
void new_vertex_array(GLuint& vao, GLuint& vbo) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
}
}  // namespace

// ---- set-up --------------------------------------------------------------------------------

bool GlRenderer::init() {
  // A null version string is how a missing context shows itself, so this comes before every other
  // GL call.
  const GLubyte* version = glGetString(GL_VERSION);
  if (!version) {
    log_error("render: no current GL context; the GL renderer needs a window first");
    return false;
  }
  log_info(std::string("render: GL ") + reinterpret_cast<const char*>(version) + " on " +
           reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  const bool es = options_.gles;
  // All programs are built before any is tested, so one start logs every shader that fails. Those
  // that did build are freed by the destructor.
  mesh_program_ = gl::build_program(gl::kMeshVertex, gl::kMeshFragment, es, "mesh");
  sky_program_ = gl::build_program(gl::kSkyVertex, gl::kSkyFragment, es, "sky");
  sky_mesh_program_ = gl::build_program(gl::kSkyMeshVertex, gl::kSkyMeshFragment, es, "sky mesh");
  shadow_program_ = gl::build_program(gl::kShadowVertex, gl::kShadowFragment, es, "shadow");
  particle_program_ = gl::build_program(gl::kParticleVertex, gl::kParticleFragment, es, "particle");
  text_program_ = gl::build_program(gl::kText3dVertex, gl::kText3dFragment, es, "text");
  ui_program_ = gl::build_program(gl::kUiVertex, gl::kUiFragment, es, "ui");
  if (!mesh_program_ || !sky_program_ || !sky_mesh_program_ || !shadow_program_ ||
      !particle_program_ || !text_program_ || !ui_program_)
    return false;

  // Looked up once: a location holds as long as the program is not linked again.
  unlit_location_ = glGetUniformLocation(mesh_program_, "u_unlit");
  outline_location_ = glGetUniformLocation(mesh_program_, "u_outline");

  // A core profile context refuses to draw with no vertex array bound, even for a shader such as
  // the sky's that works from gl_VertexID alone. This one has no attributes.
  glGenVertexArrays(1, &empty_vao_);
  glGenBuffers(1, &instance_vbo_);

  new_vertex_array(shadow_vao_, shadow_vbo_);
  // Each attribute takes four floats from the named field onwards, so the order of the floats in
  // ShadowItem is part of the shader's interface: the strength has to follow the centre's xyz
  // directly. Divisor 1 makes one item serve all four corners of its quad.
  float_attribute(0, 4, sizeof(ShadowItem), offsetof(ShadowItem, center), 1);
  float_attribute(1, 4, sizeof(ShadowItem), offsetof(ShadowItem, axis_x), 1);

  new_vertex_array(sky_vao_, sky_vbo_);
  float_attribute(0, 2, sizeof(SkyVertex), offsetof(SkyVertex, ndc));
  float_attribute(1, 4, sizeof(SkyVertex), offsetof(SkyVertex, color));

  new_vertex_array(particle_vao_, particle_vbo_);
  // Again four floats from the field on: the shader takes the particle's size from the fourth,
  // straight after the position.
  float_attribute(0, 4, sizeof(ParticleQuad), offsetof(ParticleQuad, position), 1);
  float_attribute(1, 4, sizeof(ParticleQuad), offsetof(ParticleQuad, color), 1);

  new_vertex_array(text_vao_, text_vbo_);
  float_attribute(0, 3, sizeof(TextVertex), offsetof(TextVertex, position));
  float_attribute(1, 2, sizeof(TextVertex), offsetof(TextVertex, uv));
  float_attribute(2, 4, sizeof(TextVertex), offsetof(TextVertex, color));
  float_attribute(3, 4, sizeof(TextVertex), offsetof(TextVertex, outline));

  new_vertex_array(ui_vao_, ui_vbo_);
  // Locations 0 to 5 must agree with the layout lines in kUiVertex. The divisor is left at 0, so
  // each corner of a quad carries its own copy of everything.
  float_attribute(0, 2, sizeof(UiVertex), offsetof(UiVertex, position));
  float_attribute(1, 2, sizeof(UiVertex), offsetof(UiVertex, uv));
  float_attribute(2, 4, sizeof(UiVertex), offsetof(UiVertex, color));
  float_attribute(3, 4, sizeof(UiVertex), offsetof(UiVertex, outline));
  float_attribute(4, 4, sizeof(UiVertex), offsetof(UiVertex, shape));
  float_attribute(5, 2, sizeof(UiVertex), offsetof(UiVertex, params));
  // Unbound so that later attribute calls cannot alter the UI's vertex array by accident.
  glBindVertexArray(0);

  // One white texel: multiplying a colour by it changes nothing. Its filters are set without
  // mipmaps because it has a single level.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  std::string font = options_.font_path;
  // A path in the options wins over the search. Finding nothing does not fail init: the atlas
  // stays closed and measure_text answers 0.
  if (font.empty()) font = gl::find_font_file("DejaVu Sans:bold");
  if (font.empty())
    log_error("render: fontconfig finds no font (install fonts-dejavu-core); text is not drawn");
  else
    atlas_.open(font, options_.font_pixels, options_.glyph_cache);

  if (const GLenum err = glGetError(); err != GL_NO_ERROR) {
    log_error("render: GL error " + std::to_string(err) + " while setting up");
    return false;
  }
  return true;
}

// ---- the frame -------------------------------------------------------------------------------

void GlRenderer::set_scene_uniforms(GLuint program, const CameraView& cam,
                                    const glm::mat4& view_proj) {
  // The program must already be in use, because glUniform calls write to the current one, and eye_
  // must hold this camera's eye. A name the program lacks gives location -1, which GL ignores.
  auto loc = [&](const char* name) { return glGetUniformLocation(program, name); };
  glUniformMatrix4fv(loc("u_view_proj"), 1, GL_FALSE, glm::value_ptr(view_proj));
  glUniform3fv(loc("u_eye"), 1, glm::value_ptr(eye_));
  glUniform4fv(loc("u_fog_color"), 1, glm::value_ptr(cam.fog_color));
  glUniform2f(loc("u_fog_range"), cam.fog_start, cam.fog_end);
  // sun_direction is the way the light travels, and the shader wants the way back: (0, -2, 0)
  // becomes (0, 1, 0). It must not be zero, as a zero vector cannot be normalised.
  const glm::vec3 to_sun = -glm::normalize(cam.lighting.sun_direction);
  glUniform3fv(loc("u_to_sun"), 1, glm::value_ptr(to_sun));
  glUniform3fv(loc("u_sun_color"), 1, glm::value_ptr(cam.lighting.sun_color));
  glUniform3fv(loc("u_sky_light"), 1, glm::value_ptr(cam.lighting.sky_light));
  glUniform3fv(loc("u_ground_light"), 1, glm::value_ptr(cam.lighting.ground_light));
}

// Runs the passes in a fixed order: opaque meshes, sky, shadows, see-through meshes, 3D text,
// particles, UI. Each one relies on the GL state the earlier steps leave, so moving a pass means
// checking its depth, blend and culling state. The members set first are shared: eye_ feeds the
// uniforms, and read_pixels takes its size from last_viewport_.
void GlRenderer::render(const FrameList& frame, RenderStats& stats) {
  const CameraView& cam = frame.camera;
  const glm::mat4 view_proj = cam.projection * cam.view;
  eye_ = cam.eye();
  outline_ = cam.outline;
  last_viewport_ = cam.viewport;
  int calls = 0;

  glViewport(0, 0, cam.viewport.x, cam.viewport.y);
  // glClear obeys the depth mask: with writes off the old depth would stay and hide the new frame.
  glDepthMask(GL_TRUE);
  glClearColor(cam.fog_color.r, cam.fog_color.g, cam.fog_color.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Instances of every batch in one buffer; batches with see-through parts are sorted far to
  // near so that blending composes in the right order.
  gather_instances(frame);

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
  // What no opaque mesh covers is sky or ground.
  calls += draw_sky(frame, view_proj);

  // Everything blended from here on writes no depth.
  glEnable(GL_BLEND);
  // The depth test stays on, so opaque meshes still cover blended things behind them; only writing
  // stops, so that one blended surface cannot cut out another drawn later.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  calls += draw_shadows(frame, view_proj);
  // The order is worked out by gather_instances, so that must have run. The passes in between use
  // programs of their own, hence the mesh program is chosen again.
  if (!translucent_order_.empty()) {
    glUseProgram(mesh_program_);
    set_scene_uniforms(mesh_program_, cam, view_proj);
    calls += draw_meshes(frame, true);
  }
  calls += draw_texts_3d(frame, view_proj);
  calls += draw_particles(frame, view_proj);

  // The UI lies flat over the whole picture: no scene depth may hide it, and its quads may wind
  // either way. Blending remains on for it.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  calls += draw_ui(frame);

  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  stats.draw_calls = calls;
  // The error is fetched every frame, which also clears it, but only the first one is logged, so a
  // lasting fault does not flood the log.
  if (const GLenum err = glGetError(); err != GL_NO_ERROR && !frame_error_logged_) {
    log_error("render: GL error " + std::to_string(err) +
              " during a frame (further ones are not reported)");
    frame_error_logged_ = true;
  }
}

}  // namespace engine::gl

namespace engine {

// When init fails, r goes out of scope here and its destructor frees the objects made up to then.
std::unique_ptr<Renderer> create_gl_renderer(const GlRendererOptions& options) {
  auto r = std::make_unique<gl::GlRenderer>(options);
  if (!r->init()) return nullptr;
  return r;
}

}  // namespace engine
