#pragma once
// Elements in rows and columns, placed by code: a page of tiles whose tiles are made at run time.
#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace engine {

/// Places the active children with a UiRectTransform in a grid centred on this object, filling
/// rows left to right, top to bottom; `step` is the distance between neighbouring cell centres.
/// The children are taken as anchored at the centre of this rect (the default anchors). It keeps
/// them placed every frame, so children added later fall into their cells.
class UiGridLayout : public Component {
 public:
  int columns = 3;
  glm::vec2 step{100.0f, 100.0f};

  void apply();
  void on_enable() override { apply(); }
  void late_update() override { apply(); }
};

}  // namespace engine
