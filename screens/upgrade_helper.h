#pragma once
// One upgrade button of the main screen: shows its track's level and price (or the video badge),
// buys the upgrade with coins, or offers it once per run for a rewarded video.
#include <array>
#include <string>

#include "data/player_data.h"
#include "platform/core/game_object.h"
#include "platform/core/sequence.h"

namespace engine {
class UiButton;
class UiImage;
class UiText;
}  // namespace engine

namespace KestrelQuiverfall {

class GameUIController;
class UpgradeAnimationHelper;

class UpgradeHelper : public engine::Component {
 public:
  levelType type = levelType::Arrow;
  engine::Ref<engine::UiImage> image;
  /// The video badge.
  engine::Ref<engine::GameObject> free;
  engine::Ref<engine::UiButton> button;
  /// [0] the usable face, [1] the unusable one (sprite names).
  std::array<std::string, 2> image_fram;
  /// The price text; its parent object is the price tag shown or hidden as a whole.
  engine::Ref<engine::UiText> consume;
  engine::Ref<engine::UiText> level;
  engine::Ref<UpgradeAnimationHelper> animation_helper;

  /// Refreshes the face, texts and highlight from the record and this run's video offer.
  void update_self();
  void on_click_me();
  /// The reward of the rewarded video: one free upgrade, and the track's offer is used up.
  void show_video_success_with_upgrade();
  /// Hides the swarm's upgrade effect after 1.5 s of real time.
  engine::Sequence hide_upgrade();

  void start() override;

 private:
  void play_upgrade_effect();
  bool video_offer_open() const;
  /// The main screen, found on first use and kept while it lives.
  GameUIController* ui() const;
  mutable engine::Ref<GameUIController> ui_;
};

}  // namespace KestrelQuiverfall
