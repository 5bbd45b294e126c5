// Camera-facing quads, blended as premultiplied colour.
#include "platform/render/gl/gl_renderer_impl.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine::gl {

// Returns the number of draw calls made, which render adds to its count. Depth state comes from
// render: the test is on and writes are off, so meshes hide particles but particles never hide one
// another.
int GlRenderer::draw_particles(const FrameList& frame, const glm::mat4& view_proj) {
  if (frame.particles.empty()) return 0;
  glUseProgram(particle_program_);
  glUniformMatrix4fv(glGetUniformLocation(particle_program_, "u_view_proj"), 1, GL_FALSE,
                     glm::value_ptr(view_proj));
  const glm::mat4& v = frame.camera.view;
  // The view's rows are the camera's axes in world space.
  const glm::vec3 right(v[0][0], v[1][0], v[2][0]), up(v[0][1], v[1][1], v[2][1]);
  glUniform3fv(glGetUniformLocation(particle_program_, "u_cam_right"), 1, glm::value_ptr(right));
  glUniform3fv(glGetUniformLocation(particle_program_, "u_cam_up"), 1, glm::value_ptr(up));
  glBindVertexArray(particle_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
  // Replaces the whole buffer each frame; the attribute layout recorded in particle_vao_ at set-up
  // stays valid because the buffer name does not change.
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(frame.particles.size() * sizeof(ParticleQuad)),
               frame.particles.data(), GL_STREAM_DRAW);
  // The fragment shader has already multiplied colour by alpha, so the source factor is one. The
  // usual blending is put back after the draw.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(frame.particles.size()));
  glEnable(GL_CULL_FACE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return 1;
}

}  // namespace engine::gl
