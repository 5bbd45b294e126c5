// The sky and ground behind everything, at the far plane, drawn after the opaque meshes so that
// the depth test skips what they already cover: a mesh of interpolated colours, or where the
// sun may show one triangle over the screen shaded per pixel.
#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/gl/gl_renderer_impl.h"

namespace engine::gl {

int GlRenderer::draw_sky(const FrameList& frame, const glm::mat4& view_proj) {
  const CameraView& cam = frame.camera;
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  if (!sun_may_show(cam)) {
    // No sun on screen: the colours at the mesh's corners are the picture, built again only
    // when the view's pitch, height or colours change (a theme, the podium's swing).
    glUseProgram(sky_mesh_program_);
    glBindVertexArray(sky_vao_);
    if (!sky_built_ || !same_sky_gradient(cam, sky_built_for_)) {
      build_sky_gradient(cam, sky_vertices_);
      glBindBuffer(GL_ARRAY_BUFFER, sky_vbo_);
      glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(sky_vertices_.size() * sizeof(SkyVertex)),
                   sky_vertices_.data(), GL_STATIC_DRAW);
      sky_built_for_ = cam;
      sky_built_ = true;
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sky_vertices_.size()));
    glEnable(GL_CULL_FACE);
    return 1;
  }
  glUseProgram(sky_program_);
  auto sky = [&](const char* n) { return glGetUniformLocation(sky_program_, n); };
  const glm::mat4 inv = glm::inverse(view_proj);
  glUniformMatrix4fv(sky("u_inv_view_proj"), 1, GL_FALSE, glm::value_ptr(inv));
  glUniform4fv(sky("u_sky_top"), 1, glm::value_ptr(cam.sky_top));
  glUniform4fv(sky("u_sky_bottom"), 1, glm::value_ptr(cam.sky_bottom));
  glUniform4fv(sky("u_horizon"), 1, glm::value_ptr(cam.fog_color));
  glUniform4fv(sky("u_fog_color"), 1, glm::value_ptr(cam.fog_color));
  const glm::vec3 to_sun = -glm::normalize(cam.lighting.sun_direction);
  glUniform3fv(sky("u_to_sun"), 1, glm::value_ptr(to_sun));
  glUniform3fv(sky("u_sun_color"), 1, glm::value_ptr(cam.lighting.sun_color));
  // The ground is lit as a face looking up, the same for every pixel of it.
  const glm::vec3 lit = glm::vec3(cam.ground_color) *
                        (cam.lighting.sky_light +
                         cam.lighting.sun_color * std::clamp(to_sun.y * 0.8f + 0.2f, 0.0f, 1.0f));
  glUniform4f(sky("u_ground"), lit.r, lit.g, lit.b, cam.ground_color.a);
  glUniform3f(sky("u_ground_fog"), eye_.y - cam.ground_height, cam.fog_start,
              1.0f / std::max(cam.fog_end - cam.fog_start, 0.001f));
  glBindVertexArray(empty_vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glEnable(GL_CULL_FACE);
  return 1;
}

}  // namespace engine::gl
