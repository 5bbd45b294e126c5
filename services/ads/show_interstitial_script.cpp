/*
 * Keeps one persistent component connected to the network's interstitial events and asks for a
 * first ad. Instance() finds or creates it, Init() connects the handlers and starts the load, and
 * each handler writes a debug line. The handlers capture `this`, so their connections are held in
 * subscriptions_ and end with the component.
 */
#include "services/ads/show_interstitial_script.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

ShowInterstitialScript* ShowInterstitialScript::instance = nullptr;

ShowInterstitialScript* ShowInterstitialScript::Instance(engine::Engine& engine) {
  if (instance) return instance;
  return instance = &engine::find_or_create_persistent<ShowInterstitialScript>(
             engine.world(), "ShowInterstitialScript");
}

void ShowInterstitialScript::awake() {
  if (!instance)
    instance = this;
  else if (instance != this)
    engine::log_warning("ads: a second ShowInterstitialScript is ignored");
}

// The connections go first, so no event can reach a script that is being torn down. A second
// script, which awake() ignored, leaves `instance` pointing at the registered one.
void ShowInterstitialScript::on_destroy() {
  subscriptions_.clear();
  sdk_ = nullptr;
  if (instance == this) instance = nullptr;
}

void ShowInterstitialScript::Init(engine::AdMediation& sdk) {
  // A repeated call with the same network changes nothing and loads no second ad; a different
  // network gets fresh connections in place of the old ones.
  if (sdk_ == &sdk) return;
  sdk_ = &sdk;
  auto& ev = sdk.interstitial_events();
  subscriptions_.clear();
  subscriptions_.push_back(ev.ready.connect([this] { InterstitialAdReadyEvent(); }));
  subscriptions_.push_back(ev.load_failed.connect(
      [this](const engine::AdError& e) { InterstitialAdLoadFailedEvent(e); }));
  subscriptions_.push_back(
      ev.show_succeeded.connect([this] { InterstitialAdShowSucceededEvent(); }));
  subscriptions_.push_back(ev.show_failed.connect(
      [this](const engine::AdError& e) { InterstitialAdShowFailedEvent(e); }));
  subscriptions_.push_back(ev.clicked.connect([this] { InterstitialAdClickedEvent(); }));
  subscriptions_.push_back(ev.opened.connect([this] { InterstitialAdOpenedEvent(); }));
  subscriptions_.push_back(ev.closed.connect([this] { InterstitialAdClosedEvent(); }));
  engine::log_debug("ads: interstitial handlers registered; loading one");
  // Asked for last, so the ready and load_failed handlers are already connected if the network
  // answers during this call.
  sdk.load_interstitial();
}

void ShowInterstitialScript::InterstitialAdReadyEvent() {
  engine::log_debug("ads: interstitial ready");
}
void ShowInterstitialScript::InterstitialAdLoadFailedEvent(const engine::AdError& error) {
  engine::log_debug("ads: interstitial load failed: code " + std::to_string(error.code) + ", " +
                    error.description);
}
void ShowInterstitialScript::InterstitialAdShowSucceededEvent() {
  engine::log_debug("ads: interstitial shown");
}
void ShowInterstitialScript::InterstitialAdShowFailedEvent(const engine::AdError& error) {
  engine::log_debug("ads: interstitial show failed: code " + std::to_string(error.code) + ", " +
                    error.description);
}
void ShowInterstitialScript::InterstitialAdClickedEvent() {
  engine::log_debug("ads: interstitial clicked");
}
void ShowInterstitialScript::InterstitialAdOpenedEvent() {
  engine::log_debug("ads: interstitial opened");
}
void ShowInterstitialScript::InterstitialAdClosedEvent() {
  engine::log_debug("ads: interstitial closed");
}
