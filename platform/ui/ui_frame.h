#pragma once
// Internal to the toolkit (layout, hit testing, drawing): where an element sits in its canvas.
#include <glm/glm.hpp>

#include "platform/core/game_object.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_rect_transform.h"

namespace engine {

/// Scale then offset: element-local canvas units -> canvas units.
struct UiAffine {
  glm::vec2 offset{0.0f};
  glm::vec2 scale{1.0f};
  glm::vec2 apply(glm::vec2 p) const { return offset + scale * p; }
};

/// An element's local rectangle (relative to its pivot) and the map to its canvas.
struct UiFrame {
  UiAffine to_canvas;
  glm::vec2 local_min{0.0f};
  glm::vec2 size{0.0f};
  /// Canvas units between the canvas's edges and its safe column (left-bottom, right-top).
  glm::vec2 margin_min{0.0f};
  glm::vec2 margin_max{0.0f};
  /// The same for the window less its insets.
  glm::vec2 inset_min{0.0f};
  glm::vec2 inset_max{0.0f};
  UiBox box() const;
};

UiFrame ui_canvas_frame(const Canvas& canvas);
/// The frame of a child given its parent's; an object without a rect shares the parent's frame.
UiFrame ui_child_frame(const UiFrame& parent, const UiRectTransform* rect,
                       const Transform& transform);
/// The frame of any object under a canvas; false when it has no canvas above it.
bool ui_frame_of(const GameObject& object, UiFrame& out, Canvas** canvas);

}  // namespace engine
