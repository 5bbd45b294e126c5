// Labels placed in the 3D scene, and the outline-then-fill layering that UI text shares.
#include "platform/render/gl/gl_renderer_impl.h"

#include "platform/core/log.h"

namespace engine::gl {

TextLayers text_layers(const TextStyle& style) {
  const glm::vec4 c = style.color, o = style.outline_color;
  const TextLayer fill{c, glm::vec4(glm::vec3(c), 0.0f)};
  if (!style.outline || o.a <= 0.0f) return {{fill, fill}, 1};
  return {{TextLayer{glm::vec4(glm::vec3(o), 0.0f), o}, fill}, 2};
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
        auto at = [&](float x, float y) {
          return glm::vec3(t.world * glm::vec4(x * h, y * h, 0.0f, 1.0f));
        };
        const TextVertex v[4] = {
            {at(q.p0.x, q.p0.y), {q.uv0.x, q.uv1.y}, layer.fill, layer.outline},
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

}  // namespace engine::gl
