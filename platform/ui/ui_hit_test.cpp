#include "platform/ui/ui_hit_test.h"

#include "platform/core/engine.h"
#include "platform/input/pointer_input.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_frame.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_rect_transform.h"
#include "platform/ui/ui_safe_area.h"
#include "platform/ui/ui_scroll_view.h"

namespace engine {

bool ui_clips(const GameObject& object) {
  const UiRectTransform* rect = object.get_component<UiRectTransform>();
  if (!rect) return false;
  if (rect->clip) return true;
  const UiScrollView* view = object.get_component<UiScrollView>();
  return view && view->enabled();
}

glm::vec2 ui_pixel_to_canvas(const Canvas& canvas, glm::vec2 pixel, int screen_width,
                             int screen_height) {
  const float s = canvas.scale_for(screen_width, screen_height, ui_insets(canvas.engine()));
  return pixel / s;
}

namespace {

// Depth-first in hierarchy order; the last hit wins, because later elements draw over earlier ones.
// Under a clipping element only what lies inside its rect is there to be hit: the point is
// outside, so the whole subtree is skipped.
void hit_walk(const Transform& t, const UiFrame& parent, glm::vec2 point, GameObject*& best) {
  const GameObject& o = t.game_object();
  if (!o.active_self()) return;
  const UiRectTransform* rect = o.get_component<UiRectTransform>();
  const UiFrame f = o.get_component<Canvas>() ? parent : ui_child_frame(parent, rect, t);
  if (rect) {
    const bool inside = f.box().contains(point);
    const UiImage* image = o.get_component<UiImage>();
    if (image && image->enabled() && image->raycast_target && inside)
      best = const_cast<GameObject*>(&o);
    if (!inside && ui_clips(o)) return;
  }
  for (const Transform* c : t.children()) hit_walk(*c, f, point, best);
}

}  // namespace

UiHit ui_hit_test(Engine& engine, glm::vec2 pixel) {
  PointerInput* p = engine.pointer();
  const int w = p ? p->screen_width() : 1080;
  const int h = p ? p->screen_height() : 1920;
  // Asked every frame while a finger is down: the list keeps its room (a hit test never starts
  // another one).
  static std::vector<Canvas*> canvases;
  ui_canvases_top_first(engine, canvases);
  for (Canvas* c : canvases) {
    const glm::vec2 point = ui_pixel_to_canvas(*c, pixel, w, h);
    GameObject* best = nullptr;
    hit_walk(c->transform(), ui_canvas_frame(*c), point, best);
    if (best) return {best, c};
  }
  return {};
}

}  // namespace engine
