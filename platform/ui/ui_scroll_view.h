#pragma once
// A viewport the pointer drags a larger content through.
#include <glm/glm.hpp>

#include "platform/core/game_object.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_rect_transform.h"

namespace engine {

/// A viewport (this object's rect) over a larger `content`, dragged by the pointer.
class UiScrollView : public Component {
 public:
  Ref<UiRectTransform> content;
  bool horizontal = true;
  bool vertical = false;
  /// Canvas units the pointer must travel before a press turns into a drag.
  float drag_threshold = 12.0f;
  UiEvent on_begin_drag;
  UiEvent on_end_drag;

  /// 0 = content's left (bottom) edge at the viewport's, 1 = right (top) edges aligned.
  glm::vec2 normalized_position() const;
  void set_normalized_position(glm::vec2 p);
  float horizontal_normalized_position() const { return normalized_position().x; }
  void set_horizontal_normalized_position(float x);
  bool dragging() const { return dragging_; }

  // Driven by the event system.
  void begin_drag();
  void drag_by(glm::vec2 delta_canvas);
  void end_drag();

 private:
  bool dragging_ = false;
};

}  // namespace engine
