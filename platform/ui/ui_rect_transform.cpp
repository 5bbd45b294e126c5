/*
 * Answers questions about an element's place by computing its frame anew from the canvas down, so
 * the results follow the current local positions. Without a canvas above, each query has its own
 * fallback.
 */
#include "platform/ui/ui_rect_transform.h"

#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_frame.h"

namespace engine {

UiBox UiRectTransform::canvas_box() const {
  UiFrame f;
  if (!ui_frame_of(game_object(), f, nullptr)) return {};
  return f.box();
}

glm::vec2 UiRectTransform::rect_size() const {
  UiFrame f;
  if (!ui_frame_of(game_object(), f, nullptr)) return size;
  return f.size;
}

glm::vec2 UiRectTransform::child_offset_at(glm::vec2 canvas_point) const {
  UiFrame f;
  // Shrunk to nothing, the rect has no point to offer: its centre.
  if (!ui_frame_of(game_object(), f, nullptr) || f.to_canvas.scale.x == 0.0f ||
      f.to_canvas.scale.y == 0.0f)
    return glm::vec2(0.0f);
  // Undoes the map to the canvas, then measures from the rect's centre. With offset 300, scale 2,
  // pivot 0 and width 200, canvas x 500 is local 100, which is the centre, so the result is 0.
  return (canvas_point - f.to_canvas.offset) / f.to_canvas.scale - (f.local_min + 0.5f * f.size);
}

Canvas* UiRectTransform::canvas() const { return game_object().get_component_in_parent<Canvas>(); }

}  // namespace engine
