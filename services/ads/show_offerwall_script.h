#pragma once
// The offerwall: request, show, and the credit path to the registered callback. Used through
// static calls; the handlers reach analytics through the engine that owns the network.
#include <functional>

#include "platform/ads/ad_mediation.h"

class ShowOfferwallScript {
 public:
  /// Credits granted: the amount of this grant.
  using CallBackHandler = std::function<void(int)>;
  static CallBackHandler callback;

  /// Registers the six offerwall handlers on the network; `engine` owns the network.
  static void Init(engine::Engine& engine, engine::AdMediation& sdk);
  /// Reports the request, registers `_callback` (replacing any earlier one) and shows the
  /// offerwall when the network has one.
  static void showOfferwall(engine::Engine& engine, CallBackHandler _callback);

  static void OfferwallClosedEvent();
  static void OfferwallOpenedEvent();
  static void OfferwallShowFailedEvent(const engine::AdError& error);
  static void OfferwallAdCreditedEvent(engine::Engine& engine, const engine::OfferwallCredit& dict);
  static void GetOfferwallCreditsFailedEvent(const engine::AdError& error);
  static void OfferwallAvailableEvent(bool canShowOfferwall);
};
