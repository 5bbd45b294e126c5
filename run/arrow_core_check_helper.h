#pragma once
// The swarm's one sensor: every trigger contact of the arrow core is routed here by the other
// object's tag - gates, squads, the check line, podium steps and the destination. The fights
// with squads run to their end inside the contact.
#include <string>

#include "platform/core/game_object.h"

namespace engine {
class BoxCollider;
}

namespace KestrelQuiverfall {

class ArrowPapaController;
class BaseEnemy;
class BasePortal;
class Podium;

/// Contact tags, compared exactly.
namespace contact_tag {
inline constexpr const char* destination = "Destination";
inline constexpr const char* podium = "Podium";
inline constexpr const char* check = "Check";
inline constexpr const char* enemy = "Enemy";
inline constexpr const char* portal = "Portal";
}  // namespace contact_tag

class ArrowCoreCheckHelper : public engine::Component {
 public:
  void on_trigger_destination();
  void on_trigger_podium(Podium& podium);
  void on_trigger_check();
  void on_trigger_enemy(BaseEnemy& enemy);
  void on_trigger_portal(BasePortal& portal);

  void awake() override;
  void on_trigger_enter(engine::BoxCollider& other) override;
  std::string check_layout() const override;

 private:
  /// Asks for a rumble when the player has vibration on (10 for squads and steps, 15 for gates).
  void vibrate(int times);
  engine::Ref<ArrowPapaController> papa;
};

/// The end marker behind the last step; only its tag matters.
class DestinationHelper : public engine::Component {};
/// The line in front of the podium area; only its tag matters.
class CheckHelper : public engine::Component {};
/// A collider that belongs to a squad; only its tag matters.
class EnemyCollisionHelper : public engine::Component {
 public:
  engine::Ref<BaseEnemy> papa;
};
/// On a gate's sensor "ban1": hands every trigger contact to the gate two levels up, where
/// gates pair with their neighbours.
class PortalTriggerHelper : public engine::Component {
 public:
  void on_trigger_enter(engine::BoxCollider& other) override;
};

}  // namespace KestrelQuiverfall
