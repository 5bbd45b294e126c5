#pragma once
// Listens to the network's rewarded-video events and holds the one live request. Lives on its
// own object, kept across scene loads; the 6 s retry runs there too.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ads/ad_mediation.h"
#include "platform/core/game_object.h"
#include "services/ads/iron_manager.h"
#include "services/ads/reward_claim.h"

class ShowRewardedVideoScript : public engine::Component {
 public:
  static ShowRewardedVideoScript* instance;
  /// The live script, or a new object "ShowRewardedVideoScript" kept across loads.
  static ShowRewardedVideoScript* Instance(engine::Engine& engine);

  /// The live request; null at start. A later showVideo replaces one still waiting; a reward
  /// settles it, so a second reward event, or a reward of a video shown for nobody, pays nothing.
  static std::shared_ptr<RewardRequest> request;

  /// A video was told to show and has not closed or failed yet: new requests are refused.
  bool video_open() const { return video_open_; }
  /// Tells the network to show the video for the live request and marks it on screen.
  void show_video(engine::AdMediation& sdk);

  /// Registers the eight rewarded-video handlers on the network (once; again is a no-op).
  void Init(engine::AdMediation& sdk);
  /// Waits 6 s of game time and shows a video if one has arrived by then. Replaces a retry
  /// still waiting, so two quick requests never end in two videos.
  void start_retry();
  void cancel_retry();

  void RewardedVideoAdOpenedEvent();
  void RewardedVideoAdClosedEvent();
  void RewardedVideoAvailabilityChangedEvent(bool canShowAd);
  void RewardedVideoAdStartedEvent();
  void RewardedVideoAdEndedEvent();
  void RewardedVideoAdRewardedEvent(const engine::AdPlacement& ssp);
  void RewardedVideoAdShowFailedEvent(const engine::AdError& error);
  void RewardedVideoAdClickedEvent(const engine::AdPlacement& ssp);

  void awake() override;
  void on_destroy() override;

 private:
  engine::Sequence retry();
  void unregister();

  engine::AdMediation* sdk_ = nullptr;
  /// Dropped on unregister or with the script: the network never calls a script that is gone.
  std::vector<engine::Connection> subscriptions_;
  engine::SequenceHandle retry_;
  bool video_open_ = false;
};
