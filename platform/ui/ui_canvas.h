#pragma once
// The root of an interface tree. A canvas has a reference size of 1080x1920 canvas units and is
// scaled to the window so that the whole reference area stays visible inside the safe area (the
// window less its insets).
#include <glm/glm.hpp>

#include "platform/core/game_object.h"
#include "platform/ui/ui_rect_transform.h"
#include "platform/ui/ui_safe_area.h"

namespace engine {

/// Drawn and hit-tested above the 3D scene.
class Canvas : public Component {
 public:
  glm::vec2 reference_size{1080.0f, 1920.0f};
  /// Higher layers are drawn on top and hit first; then the higher order.
  int sorting_layer = 0;
  int sorting_order = 0;

  /// Canvas units -> pixels factor for a screen of this size (the reference area always fits
  /// inside the insets).
  float scale_for(int screen_width, int screen_height, const UiInsets& insets = {}) const;
  /// The canvas area in canvas units for that screen: the whole window.
  glm::vec2 size_for(int screen_width, int screen_height, const UiInsets& insets = {}) const;
  /// The canvas area (canvas units) and scale of the last layout; the reference size before any.
  glm::vec2 area() const { return area_; }
  float scale() const { return scale_; }
  /// The safe column of the last layout, canvas units: the window less its insets, and in a
  /// window wider than 3:4 only a centred 3:4 column of it (a portrait layout with side bands).
  UiBox safe_box() const { return safe_; }
  /// The window less its insets, canvas units (the safe column before any side bands).
  UiBox inset_box() const { return inset_; }
  void set_screen(int screen_width, int screen_height, const UiInsets& insets = {});

  void awake() override;

 private:
  glm::vec2 area_{1080.0f, 1920.0f};
  float scale_ = 1.0f;
  UiBox safe_{{0.0f, 0.0f}, {1080.0f, 1920.0f}};
  UiBox inset_{{0.0f, 0.0f}, {1080.0f, 1920.0f}};
};

}  // namespace engine
