#pragma once
// On a gate's sensor "ban1": hands every trigger contact to the gate two levels up, where gates
// pair with their neighbours.
#include "platform/core/game_object.h"

namespace engine {
class BoxCollider;
}

namespace KestrelQuiverfall {

class BasePortal;

class PortalTriggerHelper : public engine::Component {
 public:
  /// The gate this sensor belongs to (two levels up), or nullptr.
  BasePortal* gate() const;
  void on_trigger_enter(engine::BoxCollider& other) override;
};

}  // namespace KestrelQuiverfall
