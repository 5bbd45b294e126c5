#pragma once
// A control that acts on press: the main screen's start area (on_main), or the shop's left and
// right arrows, which spin the preview stage while held. It listens to the UiButton on its own
// object.
#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class ShopLayerHelper;

class ButtonHelper : public engine::Component {
 public:
  /// This is the main screen's start control.
  bool on_main = false;
  /// The shop's left arrow (else its right one).
  bool is_left = false;
  /// The shop, for the two arrows.
  engine::Ref<ShopLayerHelper> papa;

  void on_pointer_down();
  void on_pointer_exit();
  void on_pointer_up();

  void awake() override;
};

}  // namespace KestrelQuiverfall
