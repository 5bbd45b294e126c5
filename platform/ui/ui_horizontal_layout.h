#pragma once
// A row of elements placed by code rather than by hand.
#include "platform/core/game_object.h"

namespace engine {

/// Lays the active children with a UiRectTransform side by side, left to right, vertically centred.
/// Works only while enabled.
class UiHorizontalLayout : public Component {
 public:
  float spacing = 0.0f;
  float padding_left = 0.0f;
  float padding_right = 0.0f;

  void apply();
  void on_enable() override { apply(); }
};

}  // namespace engine
