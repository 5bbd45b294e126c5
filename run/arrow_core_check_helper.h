#pragma once
// The swarm's one sensor: every trigger contact of the arrow core is routed here by the other
// object's tag - gates, squads, the check line, podium steps and the destination. The fights
// with squads run to their end inside the contact; their sound is played out after it.
#include <string>
#include <vector>

#include "level/contact_tag.h"
#include "platform/core/game_object.h"
#include "platform/core/sequence.h"
#include "run/fight_sound.h"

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
  void update() override;
  void on_trigger_enter(engine::BoxCollider& other) override;
  /// The contacts of one physics step: handled nearest the start of the track first; of two
  /// gates of a pair met together, only the one the swarm is in counts.
  void on_trigger_contacts(const std::vector<engine::BoxCollider*>& others) override;
  std::string check_layout() const override;

  /// Rumble lengths (hundredths of a second): a tap for a gate or a step, a thump for a fight.
  static constexpr int kGatePulse = 4;
  static constexpr int kStepPulse = 6;
  static constexpr int kFightPulse = 18;
  /// Hits of the fights still to be heard.
  int hits_to_hear() const { return fight_sound_.queued(); }

 private:
  /// The gate a contact with `sensor` stands for, or nullptr for anything else.
  static BasePortal* gate_of(engine::BoxCollider& sensor);
  /// How well the core sits in a gate's sensor: the centre inside it counts most, then the
  /// overlap across the gate (world units).
  float fit_in(engine::BoxCollider& sensor) const;
  /// The scene's game controller, found on first use and kept while it lives.
  GameController* game();
  engine::Ref<GameController> game_;
  /// Asks for a rumble when the player has vibration on: `times` hundredths of a second.
  void vibrate(int times);
  /// The rumble of a won run: short, short, long.
  engine::Sequence win_pattern();
  /// A squad fell in a fight: its fall is heard after its hits.
  void fell(BaseEnemy& enemy);
  FightSound fight_sound_;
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
