#pragma once
// Where an element sits. Each element carries a UiRectTransform: anchors and pivot as fractions
// of the parent rect, a size in canvas units, and its offset from the anchor point is the
// object's local position (x, y) - so a tween of the local position slides the element.
#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace engine {

class Canvas;

/// A 2D rectangle in canvas units, min corner and max corner.
struct UiBox {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  bool contains(glm::vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

/// Named "UiRect" in content (the renderer's draw item already owns that C++ name).
class UiRectTransform : public Component {
 public:
  glm::vec2 anchor_min{0.5f, 0.5f};
  glm::vec2 anchor_max{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  /// Size in canvas units; with stretched anchors it is added to the anchored span.
  glm::vec2 size{100.0f, 100.0f};
  /// The anchors refer to the parent's rect less the canvas's margins around its safe column:
  /// content of a full-window layer keeps out of the insets and the side bands while the layer's
  /// backdrop fills the window.
  bool safe_area = false;
  /// With safe_area: only the insets are kept clear, not the side bands of a wide window (a
  /// control that belongs in the window's very corner).
  bool window_corner = false;
  /// What this element's children draw, and where they take the pointer, is cut to its rect.
  bool clip = false;

  /// The element's rectangle in its canvas (origin bottom-left, canvas units), taking the
  /// parents' rects and the local scales into account. Uses the canvas area of the last layout
  /// (the reference size before any).
  UiBox canvas_box() const;
  /// The rectangle's size before scales: the anchored span plus `size`.
  glm::vec2 rect_size() const;
  /// The canvas this element belongs to (the nearest one above it, itself included).
  Canvas* canvas() const;
  /// The local position a child anchored at this rect's centre takes for its pivot to show at
  /// `canvas_point` (canvas units): what flies across the interface, from wherever it starts.
  glm::vec2 child_offset_at(glm::vec2 canvas_point) const;
};

}  // namespace engine
