// The interface over the scene, in canvas units: one draw per run of items sharing a picture.
#include "platform/render/gl/gl_renderer_impl.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

namespace engine::gl {

// Corners are laid out around the pivot, so the rotation turns the rect about the pivot and
// r.position is where that point lands. A size of (100, 40) with pivot (0.5, 0.5) gives lo (-50,
// -20) and hi (50, 20).
void GlRenderer::append_ui_rect(const UiRect& r) {
  const glm::vec2 lo = -r.pivot * r.size, hi = (glm::vec2(1.0f) - r.pivot) * r.size;
  const glm::vec2 centre = (lo + hi) * 0.5f, half = glm::abs(r.size) * 0.5f;
  const float a = glm::radians(r.rotation_degrees);
  const float c = std::cos(a), s = std::sin(a);
  // No more than half the shorter side: on a 100 by 40 rect a radius of 30 becomes 20. The half
  // size uses abs() so that a negative size cannot give clamp an upper bound below zero.
  const float radius = std::clamp(r.corner_radius, 0.0f, std::min(half.x, half.y));
  // Kind 0 is a plain rect and 2 a textured one; append_ui_text writes 1 for glyphs, so all three
  // can share one buffer and program.
  const float kind = r.texture != 0 ? 2.0f : 0.0f;
  auto corner = [&](glm::vec2 p, glm::vec2 uv) {
    const glm::vec2 placed = r.position + glm::vec2(p.x * c - p.y * s, p.x * s + p.y * c);
    // The offset from the centre is taken before rotation, so it stays in the rect's own axes
    // however the rect is turned.
    return UiVertex{placed,        uv, r.color, glm::vec4(0.0f), glm::vec4(p - centre, half),
                    {radius, kind}};
  };
  const UiVertex v[4] = {
      corner({lo.x, lo.y}, {r.uv.x, r.uv.w}), corner({hi.x, lo.y}, {r.uv.z, r.uv.w}),
      corner({hi.x, hi.y}, {r.uv.z, r.uv.y}), corner({lo.x, hi.y}, {r.uv.x, r.uv.y})};
  ui_vertices_.insert(ui_vertices_.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
}

// layout() measures in capital heights, so style.height is the height of a capital in canvas
// units. The layer loop is outermost, which puts the whole label's outline under all of its
// letters.
void GlRenderer::append_ui_text(const TextItem& t) {
  quads_.clear();
  atlas_.layout(t.text, t.style.align, quads_);
  const float h = t.style.height;
  for (const TextLayer& layer : text_layers(t.style)) {
    for (const GlyphQuad& q : quads_) {
      auto at = [&](float x, float y, float u, float v) {
        return UiVertex{t.position + glm::vec2(x, y) * h,
                        {u, v},
                        layer.fill,
                        layer.outline,
                        glm::vec4(0.0f),
                        {0.0f, 1.0f}};
      };
      const UiVertex v[4] = {
          at(q.p0.x, q.p0.y, q.uv0.x, q.uv1.y), at(q.p1.x, q.p0.y, q.uv1.x, q.uv1.y),
          at(q.p1.x, q.p1.y, q.uv1.x, q.uv0.y), at(q.p0.x, q.p1.y, q.uv0.x, q.uv0.y)};
      ui_vertices_.insert(ui_vertices_.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
    }
  }
}

int GlRenderer::draw_ui(const FrameList& frame) {
  if (frame.ui_order.empty()) return 0;
  std::vector<UiRun>& runs = ui_runs_;
  ui_runs(frame, runs);
  ui_vertices_.clear();
  std::vector<std::size_t>& run_start = ui_run_start_;
  run_start.clear();
  for (const UiRun& run : runs) {
    // Start of each run in the shared vertex buffer. Two rects followed by a run of one give 0, 12
    // and the closing 18, so the runs draw 12 and 6 vertices.
    run_start.push_back(ui_vertices_.size());
    for (std::size_t i = run.begin; i < run.end; ++i) {
      const UiItem& item = frame.ui_order[i];
      if (item.kind == UiItem::Rect)
        append_ui_rect(frame.ui_rects[item.index]);
      else if (atlas_.is_open())
        append_ui_text(frame.ui_texts[item.index]);
    }
  }
  run_start.push_back(ui_vertices_.size());
  // Has to follow the last append_ui_text, since layout() may add new glyphs, and come before the
  // draws that sample them.
  atlas_.upload();

  const float scale =
      ui_scale(frame.camera.viewport, frame.camera.ui_reference, frame.camera.ui_match);
  const glm::vec2 canvas = glm::vec2(frame.camera.viewport) / scale;
  glUseProgram(ui_program_);
  glUniform2fv(glGetUniformLocation(ui_program_, "u_canvas"), 1, glm::value_ptr(canvas));
  glUniform1f(glGetUniformLocation(ui_program_, "u_pixels_per_unit"), scale);
  glUniform1i(glGetUniformLocation(ui_program_, "u_picture"), 0);
  glUniform1i(glGetUniformLocation(ui_program_, "u_atlas"), 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, atlas_.is_open() ? atlas_.texture() : white_);
  // Unit 0 is left active so that the loop's binds change u_picture and leave the atlas on unit 1.
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(ui_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vertices_.size() * sizeof(UiVertex)),
               ui_vertices_.data(), GL_STREAM_DRAW);
  int calls = 0;
  bool scissor = false;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    // A clipped run draws only inside its clip: canvas units to the viewport's pixels, rounded
    // outwards so that an edge exactly on a pixel keeps it.
    if (const int clip = runs[r].clip; clip >= 0) {
      const glm::vec4 b = frame.ui_clips[static_cast<std::size_t>(clip)] * scale;
      const GLint x0 = static_cast<GLint>(std::floor(b.x)),
                  y0 = static_cast<GLint>(std::floor(b.y));
      const GLint x1 = static_cast<GLint>(std::ceil(b.z)), y1 = static_cast<GLint>(std::ceil(b.w));
      if (!scissor) glEnable(GL_SCISSOR_TEST);
      scissor = true;
      // glScissor takes a size, not a far corner, and rejects a negative one; an inverted clip
      // becomes an empty box.
      glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    } else if (scissor) {
      glDisable(GL_SCISSOR_TEST);
      scissor = false;
    }
    const TextureId tex = runs[r].texture;
    // Texture ids count from 1, with 0 meaning no picture; an id past the end also falls back to
    // the white texture.
    glBindTexture(GL_TEXTURE_2D,
                  tex != 0 && tex <= pictures_.size() ? pictures_[tex - 1].id : white_);
    const auto count = static_cast<GLsizei>(run_start[r + 1] - run_start[r]);
    // An empty run (text with no font) still counts, as the null renderer counts it.
    if (count > 0) glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run_start[r]), count);
    ++calls;
  }
  // A scissor left on would cut later draws and clears to the last clip.
  if (scissor) glDisable(GL_SCISSOR_TEST);
  return calls;
}

}  // namespace engine::gl
