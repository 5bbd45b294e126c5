#pragma once
// The failure screen: reports the failure and restarts the same level.
#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class MissionFailedHelper : public engine::Component {
 public:
  void on_layer_in_stage();
  void on_click_restart();
  void on_layer_out_stage();
};

}  // namespace KestrelQuiverfall
