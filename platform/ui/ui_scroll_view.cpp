/*
 * Scrolls by rewriting the local position of the content under a viewport. Each query or move
 * measures both boxes afresh in canvas units; a move then works out where the content's min edge
 * should be and divides the shift by the parent's scale to get a local step. An axis moves only
 * when it is enabled and the content is larger than the viewport along it. The drag flag only
 * pairs the begin and end events: drag_by does not consult it.
 */
#include "platform/ui/ui_scroll_view.h"

#include <algorithm>

#include "platform/ui/ui_frame.h"

namespace engine {

namespace {

struct ScrollGeometry {
  UiBox viewport;
  UiBox content;
  glm::vec2 parent_scale{1.0f};  // canvas units per unit of the content's local position
  bool ok = false;
};

// ok stays false without a content or when either rect has no frame; callers then report 0 or move
// nothing. A parent without a frame leaves the scale at 1.
ScrollGeometry scroll_geometry(const UiScrollView& view) {
  ScrollGeometry g;
  UiRectTransform* content = view.content.get();
  if (!content) return g;
  UiFrame vf, cf;
  if (!ui_frame_of(view.game_object(), vf, nullptr) ||
      !ui_frame_of(content->game_object(), cf, nullptr))
    return g;
  g.viewport = vf.box();
  g.content = cf.box();
  const Transform* parent = content->transform().parent();
  UiFrame pf;
  if (parent && ui_frame_of(parent->game_object(), pf, nullptr))
    g.parent_scale = pf.to_canvas.scale;
  g.ok = true;
  return g;
}

float normalized_axis(float view_min, float view_size, float content_min, float content_size) {
  const float range = content_size - view_size;
  // Content that fits has nowhere to scroll, and dividing by its range could blow up. Otherwise a
  // viewport 0..100 over content -50..250 has range 200 and gives 50 / 200 = 0.25.
  if (range <= 1e-4f) return 0.0f;
  return (view_min - content_min) / range;
}

}  // namespace

glm::vec2 UiScrollView::normalized_position() const {
  const ScrollGeometry g = scroll_geometry(*this);
  if (!g.ok) return {0.0f, 0.0f};
  return {
      normalized_axis(g.viewport.min.x, g.viewport.size().x, g.content.min.x, g.content.size().x),
      normalized_axis(g.viewport.min.y, g.viewport.size().y, g.content.min.y, g.content.size().y)};
}

void UiScrollView::set_normalized_position(glm::vec2 p) {
  const ScrollGeometry g = scroll_geometry(*this);
  if (!g.ok) return;
  Transform& ct = content->transform();
  glm::vec3 local = ct.local_position();
  const glm::vec2 range = g.content.size() - g.viewport.size();
  if (horizontal && range.x > 1e-4f && g.parent_scale.x != 0.0f) {
    // The inverse of normalized_axis: with p.x 0.25, range 200 and the viewport at 0, the
    // content's min belongs at -50. If it is at 0 now under a parent scale of 2, local.x changes
    // by -25.
    const float want_min = g.viewport.min.x - p.x * range.x;
    local.x += (want_min - g.content.min.x) / g.parent_scale.x;
  }
  if (vertical && range.y > 1e-4f && g.parent_scale.y != 0.0f) {
    const float want_min = g.viewport.min.y - p.y * range.y;
    local.y += (want_min - g.content.min.y) / g.parent_scale.y;
  }
  ct.set_local_position(local);
}

void UiScrollView::set_horizontal_normalized_position(float x) {
  set_normalized_position({x, normalized_position().y});
}

void UiScrollView::begin_drag() {
  dragging_ = true;
  on_begin_drag.invoke(game_object());
}

void UiScrollView::drag_by(glm::vec2 delta_canvas) {
  const ScrollGeometry g = scroll_geometry(*this);
  if (!g.ok) return;
  Transform& ct = content->transform();
  glm::vec3 local = ct.local_position();
  const glm::vec2 range = g.content.size() - g.viewport.size();
  // The content follows the finger but never leaves the viewport's edges.
  if (horizontal && range.x > 1e-4f && g.parent_scale.x != 0.0f) {
    // The lower bound aligns the right edges, the upper one the left edges. With range 200 and the
    // viewport at 0, a pull to -500 stops at -200.
    const float new_min =
        std::clamp(g.content.min.x + delta_canvas.x, g.viewport.min.x - range.x, g.viewport.min.x);
    local.x += (new_min - g.content.min.x) / g.parent_scale.x;
  }
  if (vertical && range.y > 1e-4f && g.parent_scale.y != 0.0f) {
    const float new_min =
        std::clamp(g.content.min.y + delta_canvas.y, g.viewport.min.y - range.y, g.viewport.min.y);
    local.y += (new_min - g.content.min.y) / g.parent_scale.y;
  }
  ct.set_local_position(local);
}

void UiScrollView::end_drag() {
  // A release that follows no drag fires no event. The flag drops before the listeners run, so
  // they already see dragging() as false.
  if (!dragging_) return;
  dragging_ = false;
  on_end_drag.invoke(game_object());
}

}  // namespace engine
