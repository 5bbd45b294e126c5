#pragma once
// One road piece: its curve segments in driving order. Each segment Transform has three
// children - start, control and end point of a quadratic curve.
#include <vector>

#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class RoadHelper : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Transform>> helper;

  std::string check_layout() const override;
};

}  // namespace KestrelQuiverfall
