#pragma once
// The root of an interface tree. A canvas has a reference size of 1080x1920 canvas units and is
// scaled to the window so that the whole reference area stays visible.
#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace engine {

/// Drawn and hit-tested above the 3D scene.
class Canvas : public Component {
 public:
  glm::vec2 reference_size{1080.0f, 1920.0f};
  /// Higher layers are drawn on top and hit first; then the higher order.
  int sorting_layer = 0;
  int sorting_order = 0;

  /// Canvas units -> pixels factor for a screen of this size (the reference area always fits).
  float scale_for(int screen_width, int screen_height) const;
  /// The canvas area in canvas units for that screen: the reference size grown on one axis.
  glm::vec2 size_for(int screen_width, int screen_height) const;
  /// The canvas area (canvas units) and scale of the last layout; the reference size before any.
  glm::vec2 area() const { return area_; }
  float scale() const { return scale_; }
  void set_screen(int screen_width, int screen_height);

  void awake() override;

 private:
  glm::vec2 area_{1080.0f, 1920.0f};
  float scale_ = 1.0f;
};

}  // namespace engine
