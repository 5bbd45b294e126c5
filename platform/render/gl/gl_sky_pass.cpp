// The sky and ground behind everything: one triangle over the whole screen, drawn before any depth.
#include "platform/render/gl/gl_renderer_impl.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine::gl {

int GlRenderer::draw_sky(const FrameList& frame, const glm::mat4& view_proj) {
  const CameraView& cam = frame.camera;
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
  return 1;
}

}  // namespace engine::gl
