#pragma once
// A control that acts on press: the main screen's start area (on_main), or the shop's left and
// right arrows. It listens to the UiButton on its own object.
#include "platform/core/game_object.h"

// The shop's arrows reach the shop layer once it is part of the build.
#if __has_include("screens/shop_layer_helper.h")
#define QF_HAS_SHOP_LAYER 1
#else
#define QF_HAS_SHOP_LAYER 0
#endif

namespace KestrelQuiverfall {

class ShopLayerHelper;

class ButtonHelper : public engine::Component {
 public:
  /// This is the main screen's start control.
  bool on_main = false;
  /// The shop's left arrow (else its right one).
  bool is_left = false;
#if QF_HAS_SHOP_LAYER
  /// The shop whose pages the arrows turn.
  engine::Ref<ShopLayerHelper> papa;
#endif

  void on_pointer_down();
  void on_pointer_exit();
  void on_pointer_up();

  void awake() override;
};

}  // namespace KestrelQuiverfall
