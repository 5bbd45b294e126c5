#pragma once
// A marker that keeps its object alive across scene loads once it first becomes active.
#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class GameHelper : public engine::Component {
 public:
  void start() override;
};

}  // namespace KestrelQuiverfall
