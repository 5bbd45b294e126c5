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

void ShowInterstitialScript::on_destroy() {
  if (sdk_ && subscriptions_.size() == 7) {
    auto& ev = sdk_->interstitial_events();
    ev.ready.remove(subscriptions_[0]);
    ev.load_failed.remove(subscriptions_[1]);
    ev.show_succeeded.remove(subscriptions_[2]);
    ev.show_failed.remove(subscriptions_[3]);
    ev.clicked.remove(subscriptions_[4]);
    ev.opened.remove(subscriptions_[5]);
    ev.closed.remove(subscriptions_[6]);
  }
  sdk_ = nullptr;
  if (instance == this) instance = nullptr;
}

void ShowInterstitialScript::Init(engine::AdMediation& sdk) {
  if (sdk_ == &sdk) return;
  sdk_ = &sdk;
  auto& ev = sdk.interstitial_events();
  subscriptions_ = {
      ev.ready.add([this] { InterstitialAdReadyEvent(); }),
      ev.load_failed.add([this](const engine::AdError& e) { InterstitialAdLoadFailedEvent(e); }),
      ev.show_succeeded.add([this] { InterstitialAdShowSucceededEvent(); }),
      ev.show_failed.add([this](const engine::AdError& e) { InterstitialAdShowFailedEvent(e); }),
      ev.clicked.add([this] { InterstitialAdClickedEvent(); }),
      ev.opened.add([this] { InterstitialAdOpenedEvent(); }),
      ev.closed.add([this] { InterstitialAdClosedEvent(); }),
  };
  engine::log_debug("ads: interstitial handlers registered; loading one");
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
