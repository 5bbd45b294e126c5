#include "services/ads/show_rewarded_video_script.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "services/analytics/td_scenes.h"

ShowRewardedVideoScript* ShowRewardedVideoScript::instance = nullptr;
CallBackHandler ShowRewardedVideoScript::callback;
engine::ObjectHandle ShowRewardedVideoScript::callback_owner;

ShowRewardedVideoScript* ShowRewardedVideoScript::Instance(engine::Engine& engine) {
  if (instance) return instance;
  return instance = &engine::find_or_create_persistent<ShowRewardedVideoScript>(
             engine.world(), "ShowRewardedVideoScript");
}

void ShowRewardedVideoScript::awake() {
  if (!instance)
    instance = this;
  else if (instance != this)
    engine::log_warning("ads: a second ShowRewardedVideoScript is ignored");
}

void ShowRewardedVideoScript::on_destroy() {
  unregister();
  if (instance != this) return;
  instance = nullptr;
  // The callback belongs to this script's life: nothing may call into a world that is gone.
  callback = nullptr;
  callback_owner = {};
}

void ShowRewardedVideoScript::Init(engine::AdMediation& sdk) {
  if (sdk_ == &sdk) return;
  unregister();
  sdk_ = &sdk;
  auto& ev = sdk.rewarded_video_events();
  subscriptions_.clear();
  subscriptions_.push_back(ev.opened.connect([this] { RewardedVideoAdOpenedEvent(); }));
  subscriptions_.push_back(ev.closed.connect([this] { RewardedVideoAdClosedEvent(); }));
  subscriptions_.push_back(ev.availability_changed.connect(
      [this](bool can) { RewardedVideoAvailabilityChangedEvent(can); }));
  subscriptions_.push_back(ev.started.connect([this] { RewardedVideoAdStartedEvent(); }));
  subscriptions_.push_back(ev.ended.connect([this] { RewardedVideoAdEndedEvent(); }));
  subscriptions_.push_back(ev.rewarded.connect(
      [this](const engine::AdPlacement& p) { RewardedVideoAdRewardedEvent(p); }));
  subscriptions_.push_back(ev.show_failed.connect(
      [this](const engine::AdError& e) { RewardedVideoAdShowFailedEvent(e); }));
  subscriptions_.push_back(
      ev.clicked.connect([this](const engine::AdPlacement& p) { RewardedVideoAdClickedEvent(p); }));
  engine::log_debug("ads: rewarded video handlers registered");
}

void ShowRewardedVideoScript::unregister() {
  if (!sdk_) return;
  subscriptions_.clear();
  sdk_ = nullptr;
}

void ShowRewardedVideoScript::start_retry() {
  cancel_retry();
  retry_ = start_sequence(retry());
}

void ShowRewardedVideoScript::cancel_retry() {
  if (retry_) stop_sequence(retry_);
  retry_ = {};
}

engine::Sequence ShowRewardedVideoScript::retry() {
  co_await engine::wait_seconds(6.0);
  auto* sdk = engine().service<engine::AdMediation>();
  if (sdk && sdk->is_rewarded_video_available()) {
    engine::log_debug("ads: rewarded video retry: a video has arrived, showing it");
    sdk->show_rewarded_video();
  } else {
    engine::log_debug("ads: rewarded video retry: still no video; the request lapses");
  }
  retry_ = {};
}

void ShowRewardedVideoScript::RewardedVideoAdOpenedEvent() {
  engine::log_debug("ads: rewarded video opened");
}
void ShowRewardedVideoScript::RewardedVideoAdClosedEvent() {
  engine::log_debug("ads: rewarded video closed");
}
void ShowRewardedVideoScript::RewardedVideoAdStartedEvent() {
  engine::log_debug("ads: rewarded video started");
}
void ShowRewardedVideoScript::RewardedVideoAdEndedEvent() {
  engine::log_debug("ads: rewarded video ended");
}

void ShowRewardedVideoScript::RewardedVideoAvailabilityChangedEvent(bool canShowAd) {
  engine::log_debug(std::string("ads: rewarded video availability: ") +
                    (canShowAd ? "true" : "false"));
}

void ShowRewardedVideoScript::RewardedVideoAdShowFailedEvent(const engine::AdError& error) {
  engine::log_debug("ads: rewarded video show failed: code " + std::to_string(error.code) + ", " +
                    error.description);
}

void ShowRewardedVideoScript::RewardedVideoAdClickedEvent(const engine::AdPlacement& ssp) {
  engine::log_debug("ads: rewarded video clicked: placement " + ssp.placement_name);
}

void ShowRewardedVideoScript::RewardedVideoAdRewardedEvent(const engine::AdPlacement& ssp) {
  TdScenes& td = TdScenes::Instance(engine().world());
  td.ShowCharge("视频");
  td.event_custom("视频", "激励成功", "1");
  engine::log_debug("ads: rewarded video rewarded: " + std::to_string(ssp.reward_amount) + " " +
                    ssp.reward_name);
  if (!callback) return;
  if (callback_owner.world && !callback_owner.alive()) {
    engine::log_debug("ads: the screen that asked for this video is gone; nobody to reward");
    return;
  }
  // A copy: the callback may ask for another video, which replaces `callback` while it runs.
  const CallBackHandler run = callback;
  run();
}
