#pragma once
// The swarm's one sensor: every trigger contact of the arrow core is routed here by the other
// object's tag - gates, squads, the check line, podium steps and the destination. The fights
// with squads run to their end inside the contact.
#include <string>
#include <vector>

#include "level/contact_tag.h"
#include "platform/core/game_object.h"

namespace engine {
class BoxCollider;
}

namespace KestrelQuiverfall {

class ArrowPapaController;
class GameController;
class BaseEnemy;
class BasePortal;
class Podium;

class ArrowCoreCheckHelper : public engine::Component {
 public:
  void on_trigger_destination();
  void on_trigger_podium(Podium& podium);
  void on_trigger_check();
  void on_trigger_enemy(BaseEnemy& enemy);
  void on_trigger_portal(BasePortal& portal);

  void awake() override;
  void on_trigger_enter(engine::BoxCollider& other) override;
  /// The contacts of one physics step: handled nearest the start of the track first; of two
  /// gates of a pair met together, only the one the swarm is in counts.
  void on_trigger_contacts(const std::vector<engine::BoxCollider*>& others) override;
  std::string check_layout() const override;

 private:
  /// The gate a contact with `sensor` stands for, or nullptr for anything else.
  static BasePortal* gate_of(engine::BoxCollider& sensor);
  /// How well the core sits in a gate's sensor: the centre inside it counts most, then the
  /// overlap across the gate (world units).
  float fit_in(engine::BoxCollider& sensor) const;
  /// The scene's game controller, found on first use and kept while it lives.
  GameController* game();
  engine::Ref<GameController> game_;
  /// Asks for a rumble when the player has vibration on (10 for squads and steps, 15 for gates).
  void vibrate(int times);
  engine::Ref<ArrowPapaController> papa;
  // on_trigger_contacts' lists, kept from contact to contact so that a gate allocates nothing.
  struct Met {
    engine::BoxCollider* other;
    engine::ObjectHandle handle;
    float progress;
  };
  std::vector<Met> met_;
  std::vector<char> dropped_;
};

}  // namespace KestrelQuiverfall
