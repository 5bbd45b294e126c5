#pragma once
// The highlight animation shared by the two upgrade buttons: which of them is usable picks the
// state of the animator on this object.
#include <array>
#include <string>
#include <string_view>

#include "data/player_data.h"
#include "platform/anim/animator.h"
#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class UpgradeAnimationHelper : public engine::Component {
 public:
  /// Indexed by levelType: whether that track's button is usable.
  std::array<bool, 2> type_can{false, false};
  engine::Ref<engine::Animator> player;

  void set_level_state(levelType type, bool state);
  /// Plays `name`; the empty name picks the state from type_can.
  void set_animation(std::string_view name);

  void awake() override;
};

}  // namespace KestrelQuiverfall
