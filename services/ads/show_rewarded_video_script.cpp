/*
 * Turns the ad network's rewarded-video signals into at most one payout per request. A request
 * goes from Waiting to Showing in show_video, then to Paid in the reward handler, or to Lapsed
 * when the video closes or fails unpaid or the retry finds nothing to show. The static request
 * says who is to be paid, and video_open_ says whether a video is still on screen; the handlers
 * and the retry work on both. Init has to run before any signal can arrive here, and on_destroy
 * takes the subscriptions down again.
 */
#include "services/ads/show_rewarded_video_script.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "services/analytics/td_scenes.h"

ShowRewardedVideoScript* ShowRewardedVideoScript::instance = nullptr;
std::shared_ptr<RewardRequest> ShowRewardedVideoScript::request;

ShowRewardedVideoScript* ShowRewardedVideoScript::Instance(engine::Engine& engine) {
  if (instance) return instance;
  return instance = &engine::find_or_create_persistent<ShowRewardedVideoScript>(
             engine.world(), "ShowRewardedVideoScript");
}

void ShowRewardedVideoScript::awake() {
  // Claims the static slot only when it is empty, so the first script to wake stays the live one.
  if (!instance)
    instance = this;
  else if (instance != this)
    engine::log_warning("ads: a second ShowRewardedVideoScript is ignored");
}

void ShowRewardedVideoScript::on_destroy() {
  unregister();
  // An ignored duplicate drops its own subscriptions above but must leave the shared instance and
  // request alone, because they belong to the live script.
  if (instance != this) return;
  instance = nullptr;
  // The request belongs to this script's life: nothing may call into a world that is gone.
  if (request && !request->settled()) request->stage = RewardStage::Lapsed;
  request = nullptr;
}

void ShowRewardedVideoScript::Init(engine::AdMediation& sdk) {
  if (sdk_ == &sdk) return;
  // The old network's subscriptions go first; otherwise signals from both networks would reach the
  // same handlers.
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
  // With the pointer cleared, a later Init with the same network registers again instead of
  // returning early.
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

void ShowRewardedVideoScript::show_video(engine::AdMediation& sdk) {
  // Showing is the one stage the reward handler pays for, so the request is marked before the
  // network is told to show. Without a request the video is still shown, and its reward pays
  // nobody.
  if (request) request->stage = RewardStage::Showing;
  // Set before the call: the network answers on a later frame, and a tap meanwhile must not
  // start a second video.
  video_open_ = true;
  sdk.show_rewarded_video();
}

engine::Sequence ShowRewardedVideoScript::retry() {
  co_await engine::wait_seconds(6.0);
  // The wait is over, so the handle is dropped: a cancel_retry from here on must not stop a
  // sequence that is already acting.
  retry_ = {};
  // The request is looked at again after the wait, since it may have been replaced, shown or
  // cleared in the meantime.
  if (!request || request->stage != RewardStage::Waiting) {
    engine::log_debug("ads: rewarded video retry: the request was given up; nothing to show");
    co_return;
  }
  auto* sdk = engine().service<engine::AdMediation>();
  // A video still on screen counts the same as none available: the waiting request lapses and is
  // not queued behind it.
  if (sdk && !video_open_ && sdk->is_rewarded_video_available()) {
    engine::log_debug("ads: rewarded video retry: a video has arrived, showing it");
    show_video(*sdk);
  } else {
    engine::log_debug("ads: rewarded video retry: still no video; the request lapses");
    request->stage = RewardStage::Lapsed;
    request->callback = nullptr;
  }
}

namespace {
/// The video on screen ended without paying (closed early or failed): its request is over.
void end_unpaid(const std::shared_ptr<RewardRequest>& request) {
  // The stage test protects a paid request. Reward then close finds Paid and changes nothing;
  // close without a reward finds Showing and makes it Lapsed.
  if (!request || request->stage != RewardStage::Showing) return;
  request->stage = RewardStage::Lapsed;
  request->callback = nullptr;
}
}  // namespace

void ShowRewardedVideoScript::RewardedVideoAdOpenedEvent() {
  engine::log_debug("ads: rewarded video opened");
}
void ShowRewardedVideoScript::RewardedVideoAdClosedEvent() {
  engine::log_debug("ads: rewarded video closed");
  video_open_ = false;
  end_unpaid(request);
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
  // Cleared here as in the close handler; while the flag stays set, the retry shows nothing.
  video_open_ = false;
  end_unpaid(request);
}

void ShowRewardedVideoScript::RewardedVideoAdClickedEvent(const engine::AdPlacement& ssp) {
  engine::log_debug("ads: rewarded video clicked: placement " + ssp.placement_name);
}

void ShowRewardedVideoScript::RewardedVideoAdRewardedEvent(const engine::AdPlacement& ssp) {
  TdScenes& td = TdScenes::Instance(engine().world());
  // Analytics hears of the reward signal before the request is checked, so a view that pays nobody
  // is still reported.
  td.ShowCharge("视频");
  td.event_custom("视频", "激励成功", "1");
  engine::log_debug("ads: rewarded video rewarded: " + std::to_string(ssp.reward_amount) + " " +
                    ssp.reward_name);
  // Only the video shown for the live request pays, and only once: a repeated or late reward
  // event, or a reward for a request given up, finds nothing to pay.
  if (!request || request->stage != RewardStage::Showing) {
    engine::log_debug("ads: no request waits for this reward; nothing is paid");
    return;
  }
  // Marked before the callback runs, so another reward signal, even one raised inside the
  // callback, stops at the stage test above.
  request->stage = RewardStage::Paid;
  // Moved out first: the callback may ask for another video, which replaces `request`.
  const CallBackHandler run = std::move(request->callback);
  // Moving from a std::function leaves it in an unspecified state, so it is emptied explicitly.
  request->callback = nullptr;
  // A request whose owner has no world set skips the alive test and is paid.
  if (request->owner.world && !request->owner.alive()) {
    engine::log_debug("ads: the screen that asked for this video is gone; nobody to reward");
    return;
  }
  if (run) run();
}
