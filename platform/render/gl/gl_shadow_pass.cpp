// Blob shadows, pulled towards the camera so that they win over the ground they lie on.
#include "platform/render/gl/gl_renderer_impl.h"

namespace engine::gl {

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

}  // namespace engine::gl
