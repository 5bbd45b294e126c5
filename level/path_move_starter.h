#pragma once
// Starts the waypoint mover of its object when the object first runs: a level template's
// walking squad moves from the moment its map is built.
#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class PathMoveStarter : public engine::Component {
 public:
  void start() override;
};

}  // namespace KestrelQuiverfall
