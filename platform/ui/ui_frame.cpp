#include "platform/ui/ui_frame.h"

#include "platform/ui/ui_canvas.h"

namespace engine {

UiFrame ui_canvas_frame(const Canvas& canvas) {
  UiFrame f;
  f.local_min = {0.0f, 0.0f};
  f.size = canvas.area();
  const UiBox safe = canvas.safe_box();
  f.margin_min = safe.min;
  f.margin_max = canvas.area() - safe.max;
  const UiBox inset = canvas.inset_box();
  f.inset_min = inset.min;
  f.inset_max = canvas.area() - inset.max;
  return f;
}

UiFrame ui_child_frame(const UiFrame& parent, const UiRectTransform* rect,
                       const Transform& transform) {
  if (!rect) return parent;  // an object without a rect shares its parent's
  UiFrame f;
  f.margin_min = parent.margin_min;
  f.margin_max = parent.margin_max;
  f.inset_min = parent.inset_min;
  f.inset_max = parent.inset_max;
  glm::vec2 span_min = parent.local_min, span = parent.size;
  if (rect->safe_area) {
    // The margins are canvas units; the parent's rect may be scaled.
    const glm::vec2 s = glm::max(glm::abs(parent.to_canvas.scale), glm::vec2(1e-6f));
    const glm::vec2 lo = rect->window_corner ? parent.inset_min : parent.margin_min;
    const glm::vec2 hi = rect->window_corner ? parent.inset_max : parent.margin_max;
    span_min += lo / s;
    span = glm::max(span - (lo + hi) / s, glm::vec2(0.0f));
  }
  const glm::vec2 amin = span_min + rect->anchor_min * span;
  const glm::vec2 amax = span_min + rect->anchor_max * span;
  f.size = (amax - amin) + rect->size;
  const glm::vec2 reference = amin + (amax - amin) * rect->pivot;
  const glm::vec2 offset(transform.local_position().x, transform.local_position().y);
  const glm::vec2 pivot_at = reference + offset;
  const glm::vec2 scale(transform.local_scale().x, transform.local_scale().y);
  f.to_canvas.offset = parent.to_canvas.apply(pivot_at);
  f.to_canvas.scale = parent.to_canvas.scale * scale;
  f.local_min = -rect->pivot * f.size;
  return f;
}

UiBox UiFrame::box() const {
  const glm::vec2 a = to_canvas.apply(local_min);
  const glm::vec2 b = to_canvas.apply(local_min + size);
  return {glm::min(a, b), glm::max(a, b)};
}

namespace {
// The frame of `t`, from its canvas down; recursive so that the chain needs no list per call
// (layout and animation ask this many times a frame). UI trees are a few levels deep.
bool frame_from_canvas(const Transform& t, UiFrame& out, Canvas*& canvas) {
  if ((canvas = t.game_object().get_component<Canvas>())) {
    out = ui_canvas_frame(*canvas);
    return true;
  }
  const Transform* parent = t.parent();
  if (!parent || !frame_from_canvas(*parent, out, canvas)) return false;
  out = ui_child_frame(out, t.game_object().get_component<UiRectTransform>(), t);
  return true;
}
}  // namespace

bool ui_frame_of(const GameObject& object, UiFrame& out, Canvas** canvas_out) {
  UiFrame f;
  Canvas* canvas = nullptr;
  if (!frame_from_canvas(object.transform(), f, canvas)) return false;
  out = f;
  if (canvas_out) *canvas_out = canvas;
  return true;
}

}  // namespace engine
