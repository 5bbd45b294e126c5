#pragma once
// Listens to the network's interstitial events and loads one at start. The game never shows an
// interstitial; the handlers only log.
#include <cstdint>
#include <vector>

#include "platform/ads/ad_mediation.h"
#include "platform/core/game_object.h"

class ShowInterstitialScript : public engine::Component {
 public:
  static ShowInterstitialScript* instance;
  /// The live script, or a new object "ShowInterstitialScript" kept across loads.
  static ShowInterstitialScript* Instance(engine::Engine& engine);

  /// Registers the seven interstitial handlers, then asks the network to load one.
  void Init(engine::AdMediation& sdk);

  void InterstitialAdReadyEvent();
  void InterstitialAdLoadFailedEvent(const engine::AdError& error);
  void InterstitialAdShowSucceededEvent();
  void InterstitialAdShowFailedEvent(const engine::AdError& error);
  void InterstitialAdClickedEvent();
  void InterstitialAdOpenedEvent();
  void InterstitialAdClosedEvent();

  void awake() override;
  void on_destroy() override;

 private:
  engine::AdMediation* sdk_ = nullptr;
  /// Dropped on unregister or with the script: the network never calls a script that is gone.
  std::vector<engine::Connection> subscriptions_;
};
