#pragma once
// Listens to the network's rewarded-video events and holds the one registered completion
// callback. Lives on its own object, kept across scene loads; the 6 s retry runs there too.
#include <cstdint>
#include <vector>

#include "platform/ads/ad_mediation.h"
#include "platform/core/game_object.h"
#include "services/ads/iron_manager.h"

class ShowRewardedVideoScript : public engine::Component {
 public:
  static ShowRewardedVideoScript* instance;
  /// The live script, or a new object "ShowRewardedVideoScript" kept across loads.
  static ShowRewardedVideoScript* Instance(engine::Engine& engine);

  /// The registered completion; null at start. A later showVideo replaces it; a reward leaves it.
  static CallBackHandler callback;
  /// When set, the object the callback belongs to; once it is gone the callback is not run.
  static engine::ObjectHandle callback_owner;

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
};
