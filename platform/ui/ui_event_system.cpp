/*
 * Follows one press of the primary pointer from down to up and turns it into button events and
 * scroll drags. A press remembers the button, scroll view and canvas under it in three Refs. Held
 * frames compare the pointer with that state, and the release settles whether a click follows,
 * then clears it. Drag distances are in units of the pressed canvas, hit tests in screen pixels.
 */
#include "platform/ui/ui_event_system.h"

#include "platform/input/pointer_input.h"
#include "platform/ui/ui_hit_test.h"
#include "platform/ui/ui_layout.h"

namespace engine {

namespace {

bool is_within(const GameObject& object, const GameObject& ancestor) {
  return &object == &ancestor || object.transform().is_child_of(ancestor.transform());
}

}  // namespace

void UiEventSystem::poll() {
  PointerInput* p = engine_.pointer();
  if (!p) return;
  const int w = p->screen_width();
  const int h = p->screen_height();
  // Comes before the hit tests, which read the canvas areas and child positions set here.
  ui_layout(engine_, w, h);
  const glm::vec2 pixel(p->position());
  auto canvas_point = [&] {
    Canvas* c = canvas_.get();
    return c ? ui_pixel_to_canvas(*c, pixel, w, h) : pixel;
  };
  auto over_pressed = [&] {
    UiButton* b = pressed_.get();
    if (!b) return false;
    const UiHit hit = ui_hit_test(engine_, pixel);
    return hit.object && is_within(*hit.object, b->game_object());
  };

  if (p->pressed_this_frame()) {
    pressed_ = nullptr;
    scroll_ = nullptr;
    canvas_ = nullptr;
    const UiHit hit = ui_hit_test(engine_, pixel);
    if (hit.object) {
      canvas_ = hit.canvas;
      press_point_ = last_point_ = canvas_point();
      UiButton* b = hit.object->get_component_in_parent<UiButton>();
      if (b && b->is_active_and_enabled() && b->interactable) {
        pressed_ = b;
        over_ = true;
        b->on_pointer_down.invoke(b->game_object());
      }
      // Looked up apart from the button, so a press on a button inside a scroll view holds both
      // until a drag decides.
      UiScrollView* s = hit.object->get_component_in_parent<UiScrollView>();
      if (s && s->is_active_and_enabled()) scroll_ = s;
    }
  } else if (p->held()) {
    const glm::vec2 point = canvas_point();
    if (UiScrollView* s = scroll_.get()) {
      if (!s->dragging() && glm::length(point - press_point_) > s->drag_threshold) {
        // A drag takes the press away from the button under it: no click follows.
        if (UiButton* b = pressed_.get()) {
          if (over_) b->on_pointer_exit.invoke(b->game_object());
          b->on_pointer_up.invoke(b->game_object());
          pressed_ = nullptr;
        }
        s->begin_drag();
        // The first step covers the whole way from the press, so the content catches up with the
        // pointer. With a threshold of 10, a press at x = 100 and a move to 112 drags by 12; a
        // further move to 115 drags by 3.
        s->drag_by(point - press_point_);
      } else if (s->dragging()) {
        s->drag_by(point - last_point_);
      }
    }
    if (UiButton* b = pressed_.get()) {
      const bool now_over = over_pressed();
      if (over_ && !now_over) b->on_pointer_exit.invoke(b->game_object());
      over_ = now_over;
    }
    last_point_ = point;
  }

  // Not an else branch: a press and release within one frame must still click.
  if (p->released_this_frame()) {
    if (UiScrollView* s = scroll_.get()) s->end_drag();
    if (UiButton* b = pressed_.get()) {
      const bool now_over = over_pressed();
      b->on_pointer_up.invoke(b->game_object());
      // The up handler may have destroyed or disabled the button.
      if (UiButton* still = pressed_.get();
          still && now_over && still->interactable && still->is_active_and_enabled())
        still->on_click.invoke(still->game_object());
    }
    pressed_ = nullptr;
    scroll_ = nullptr;
    canvas_ = nullptr;
  }
}

}  // namespace engine
