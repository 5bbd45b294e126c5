#pragma once
// A list of waypoints for KestrelPathMove.
#include <vector>

#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class KestrelPathDefind : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Transform>> pathPoints;
};

}  // namespace KestrelQuiverfall
