#pragma once
// The success screen: advances and saves the level as soon as it opens, shows the reward and
// pays it once, plainly or three times over after a rewarded video (celebrated once the video
// has closed: coins fly, the counter climbs, a jingle).
#include <cstdint>

#include "platform/anim/animator.h"
#include "platform/core/game_object.h"
#include "platform/core/sequence.h"
#include "services/ads/reward_claim.h"

namespace engine {
class UiText;
}

namespace KestrelQuiverfall {

class GameUIController;

class MissioinSuccessHelper : public engine::Component {
 public:
  engine::Ref<engine::UiText> double_get_text;
  engine::Ref<engine::UiText> default_get_text;
  /// The reward panel's own figure (optional): the same amount, shown large above the buttons.
  engine::Ref<engine::UiText> reward_text;
  /// The podium multiplier the run ended on (optional), written as its step's label ("X2.4").
  engine::Ref<engine::UiText> multiplier_text;
  engine::Ref<engine::Animator> item;
  engine::Ref<engine::Animator> doub;
  engine::Ref<engine::Transform> def;
  /// The reward of this result.
  std::int32_t coin = 0;
  /// The reward was claimed on this screen.
  bool is_get = false;

  void init_self();
  void on_item_in_stage();
  void on_click_default();
  void on_click_double();
  void show_video_success_with_double_rewarded();
  engine::Sequence success_ready_to_out_stage();
  void on_item_out_stage();
  void on_disable() override;

  /// The reward for a podium multiplier and pot: their product truncated toward zero, kept
  /// within 0..INT32_MAX.
  static std::int32_t reward_for(float magnification, std::int32_t residual);
  /// Three times the reward, kept within INT32_MAX.
  static std::int32_t tripled(std::int32_t reward);

 private:
  void fly_coins_from(engine::Transform* source);
  /// Waits for the video to close, then flies the tripled reward in, pays it and plays the jingle.
  engine::Sequence celebrate_tripled();
  /// Pays what a rewarded video earned and is not yet paid.
  void pay_owed();
  std::int32_t owed_ = 0;
  /// Pays the claimed coins into the record and pulses the counter.
  void pay(std::int32_t amount);
  /// The main screen, found on first use and kept while it lives.
  GameUIController* ui();
  engine::Ref<GameUIController> ui_;
  /// The ×3 request of this result: one reward, paid once, whichever button settles it.
  RewardClaim video_claim_;
};

}  // namespace KestrelQuiverfall
