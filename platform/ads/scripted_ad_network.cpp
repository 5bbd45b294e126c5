/*
 * Simulates an ad network whose behaviour a test sets beforehand and whose requests it reads back
 * afterwards. Requests update public counters or the calls list immediately, while the matching
 * events wait in the base class's queue until poll(). A test therefore sets the script, lets the
 * game act, polls, and then checks the results.
 */
#include "platform/ads/scripted_ad_network.h"

namespace engine {

std::string ScriptedAdNetwork::advertiser_id() {
  calls.push_back("advertiser_id");
  return "00000000-0000-0000-0000-000000000000";
}

void ScriptedAdNetwork::init(const std::string& key) {
  ++init_calls;
  app_key = key;
  calls.push_back("init");
}

// Counted but not added to calls, so frequent queries do not clutter the recorded set-up order.
bool ScriptedAdNetwork::is_rewarded_video_available() {
  ++availability_queries;
  return rewarded_available_;
}

void ScriptedAdNetwork::show_rewarded_video() {
  // Counts every request, including the ones refused below.
  ++rewarded_shows;
  if (showing_) {
    post([this] {
      rewarded_.show_failed.emit(AdError{520, "Show Fail - a video is already showing"});
    });
    return;
  }
  if (!rewarded_available_) {
    post([this] { rewarded_.show_failed.emit(AdError{509, "Show Fail - No ads to show"}); });
    return;
  }
  // Clears showing_ when the event is delivered, not when it is queued, so a second show before
  // that poll fails. Clearing it before the emit lets a closed handler ask for the next video.
  auto close = [this] {
    showing_ = false;
    rewarded_.closed.emit();
  };
  // The outcome is read at show time; changing it afterwards affects only later shows.
  switch (outcome_) {
    case RewardedOutcome::Rewarded:
      showing_ = true;
      post([this] { rewarded_.opened.emit(); });
      post([this] { rewarded_.started.emit(); });
      post([this] { rewarded_.ended.emit(); });
      post([this] { rewarded_.rewarded.emit(AdPlacement{}); });
      post(close);
      break;
    case RewardedOutcome::ClosedWithoutReward:
      showing_ = true;
      post([this] { rewarded_.opened.emit(); });
      post([this] { rewarded_.started.emit(); });
      post(close);
      break;
    // showing_ is left false, so another show can be tried without waiting for a poll.
    case RewardedOutcome::ShowFailed:
      post([this] { rewarded_.show_failed.emit(AdError{520, "Show Fail - scripted failure"}); });
      break;
  }
}

void ScriptedAdNetwork::set_rewarded_available(bool available) {
  // Setting the same value again queues nothing. A real change applies to queries at once, while
  // its event carries the captured value on the next poll.
  if (available == rewarded_available_) return;
  rewarded_available_ = available;
  post([this, available] { rewarded_.availability_changed.emit(available); });
}

// Leaves showing_ and the show counter alone, so it can be mixed with a running video.
void ScriptedAdNetwork::push_rewarded(AdPlacement placement) {
  post([this, placement] { rewarded_.rewarded.emit(placement); });
}

void ScriptedAdNetwork::load_interstitial() {
  ++interstitial_loads;
  calls.push_back("load_interstitial");
  if (interstitial_available_) {
    interstitial_ready_ = true;
    post([this] { interstitial_.ready.emit(); });
  } else {
    post([this] { interstitial_.load_failed.emit(AdError{509, "Load Fail - No ads to show"}); });
  }
}

void ScriptedAdNetwork::show_interstitial() {
  if (!interstitial_ready_) {
    post([this] { interstitial_.show_failed.emit(AdError{509, "Show Fail - not loaded"}); });
    return;
  }
  // Used up by this show; the next one needs another load_interstitial().
  interstitial_ready_ = false;
  post([this] { interstitial_.opened.emit(); });
  post([this] { interstitial_.show_succeeded.emit(); });
  post([this] { interstitial_.closed.emit(); });
}

void ScriptedAdNetwork::set_offerwall_available(bool available) {
  if (available == offerwall_available_) return;
  offerwall_available_ = available;
  post([this, available] { offerwall_.availability.emit(available); });
}

void ScriptedAdNetwork::show_offerwall() {
  ++offerwall_shows;
  if (!offerwall_available_) {
    post([this] {
      offerwall_.show_failed.emit(AdError{509, "Show Fail - offerwall not available"});
    });
    return;
  }
  post([this] { offerwall_.opened.emit(); });
  // The credit is queued between opened and closed. With credits at 0 the wall opens and closes
  // without one.
  if (offerwall_credits_ > 0) {
    offerwall_total_ += offerwall_credits_;
    push_offerwall_credit({{"credits", std::to_string(offerwall_credits_)},
                           {"totalCredits", std::to_string(offerwall_total_)}});
  }
  post([this] { offerwall_.closed.emit(); });
}

// The map is passed on unchecked and does not add to offerwall_total_, so a test can send any text
// it likes.
void ScriptedAdNetwork::push_offerwall_credit(OfferwallCredit credit) {
  post([this, credit] { offerwall_.credited.emit(credit); });
}

}  // namespace engine
