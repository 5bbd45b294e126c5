#pragma once
// Banner events, logged only: the game never asks for a banner. Used through static calls.
#include "platform/ads/ad_mediation.h"

class ShowBannerScript {
 public:
  /// Registers the six banner handlers on the network.
  static void Init(engine::AdMediation& sdk);

  static void BannerAdLoadedEvent();
  static void BannerAdLoadFailedEvent(const engine::AdError& error);
  static void BannerAdClickedEvent();
  static void BannerAdScreenPresentedEvent();
  static void BannerAdScreenDismissedEvent();
  static void BannerAdLeftApplicationEvent();
};
