#pragma once
// The swarm's count label: a 3D text that shows the counted arrows and rides 0.7 behind the core.
#include "platform/core/game_object.h"

namespace engine {
class TextMesh;
}

namespace KestrelQuiverfall {

class ArrowPapaController;

class ArrowNumberHelper : public engine::Component {
 public:
  engine::Ref<engine::TextMesh> number;
  engine::Ref<ArrowPapaController> papa;
  /// The Transform whose local x and z the label follows (the arrow core).
  engine::Ref<engine::Transform> arrow_cluster;
  /// World units the label trails the core: far enough back that the crowd's rear rows do not
  /// cover it.
  float trail = 0.7f;

  /// Label text = the swarm's counted arrows in decimal.
  void update_number();
  void update() override;

 private:
  float plate_width_ = -1.0f;  // the plate's x scale for two digits, as the template made it
};

}  // namespace KestrelQuiverfall
