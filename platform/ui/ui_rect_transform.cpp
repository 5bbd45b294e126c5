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

Canvas* UiRectTransform::canvas() const { return game_object().get_component_in_parent<Canvas>(); }

}  // namespace engine
