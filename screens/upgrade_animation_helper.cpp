/*
 * Keeps a usable flag for each upgrade track and plays the animator state that matches the pair.
 */
#include "screens/upgrade_animation_helper.h"

namespace KestrelQuiverfall {

void UpgradeAnimationHelper::awake() { player = get_component<engine::Animator>(); }

void UpgradeAnimationHelper::set_level_state(levelType type, bool state) {
  const auto index = static_cast<size_t>(type);
  // A type outside the array changes no flag, but the animation is still chosen again.
  if (index < type_can.size()) type_can[index] = state;
  set_animation("");
}

void UpgradeAnimationHelper::set_animation(std::string_view name) {
  std::string_view state = name;
  if (state.empty()) {
    const bool arrow = type_can[static_cast<size_t>(levelType::Arrow)];
    const bool coin = type_can[static_cast<size_t>(levelType::Coin)];
    // Both flags are tested first; with only Coin set, the result is "UpgradeAnimationCoin".
    state = arrow && coin ? "UpgradeAnimationTwo"
            : arrow       ? "UpgradeAnimationArrow"
            : coin        ? "UpgradeAnimationCoin"
                          : "UpgradeAnimationNon";
  }
  if (player) player->play(state);
}

}  // namespace KestrelQuiverfall
