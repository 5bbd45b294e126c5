#pragma once
// Finger steering on the arrow core: a drag across half the screen moves the core 4 units
// sideways (clamped to -2..2), and the core squeezes as it nears the band's edge.
#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class ArrowPapaController;

class ArrowPapaMoveHelper : public engine::Component {
 public:
  /// World units the core moves for a drag of half the screen width.
  static constexpr float kUnitsPerHalfScreen = 4.0f;
  /// The core never leaves -kLimit .. +kLimit.
  static constexpr float kLimit = 2.0f;

  engine::Ref<ArrowPapaController> papa;

  /// Half the screen width in pixels (integer division), taken when the object is created.
  int proportion_pixels() const { return proportion; }

  void awake() override;
  void update() override;

 private:
  /// Pointer position (pixels) of the previous frame; zero means none.
  glm::vec3 offset{0.0f};
  int proportion = 0;
};

}  // namespace KestrelQuiverfall
