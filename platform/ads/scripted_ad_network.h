#pragma once
// An ad network for tests: the test sets what is available and how the next video ends, and
// reads back what the game asked for. Events are queued and delivered on the next poll.
#include <string>
#include <vector>

#include "platform/ads/ad_mediation.h"

namespace engine {

enum class RewardedOutcome {
  Rewarded,             // opened, started, ended, rewarded, closed
  ClosedWithoutReward,  // opened, started, closed
  ShowFailed,           // show failed
};

class ScriptedAdNetwork : public AdMediation {
 public:
  void set_client_side_callbacks(bool on) override {
    client_side_callbacks = on;
    calls.push_back("set_client_side_callbacks");
  }
  std::string advertiser_id() override;
  void validate_integration() override {
    ++integration_checks;
    calls.push_back("validate_integration");
  }
  void init(const std::string& app_key) override;
  bool started() const override { return init_calls > 0; }

  bool is_rewarded_video_available() override;
  void show_rewarded_video() override;
  void load_interstitial() override;
  bool is_interstitial_ready() override { return interstitial_ready_; }
  void show_interstitial() override;
  bool is_offerwall_available() override { return offerwall_available_; }
  void show_offerwall() override;
  void on_application_pause(bool paused) override { pauses.push_back(paused); }
  /// A video is on screen from its show until its closed (or failed) event is delivered;
  /// a show meanwhile fails, as on a real network.
  bool showing() const { return showing_; }

  // ---- script ----
  /// Changes availability; a change is announced to the game as a network would.
  void set_rewarded_available(bool available);
  void set_rewarded_outcome(RewardedOutcome outcome) { outcome_ = outcome; }
  void set_interstitial_available(bool available) { interstitial_available_ = available; }
  void set_offerwall_available(bool available);
  /// Credits granted by the next offerwall show.
  void set_offerwall_credits(int credits) { offerwall_credits_ = credits; }
  /// A reward event with no show before it (networks do send late or repeated rewards).
  void push_rewarded(AdPlacement placement = {});
  /// An offerwall credit exactly as given (for credits that are not numbers).
  void push_offerwall_credit(OfferwallCredit credit);

  // ---- what the game did ----
  int init_calls = 0;
  std::string app_key;
  bool client_side_callbacks = false;
  int integration_checks = 0;
  int availability_queries = 0;
  int rewarded_shows = 0;
  int interstitial_loads = 0;
  int offerwall_shows = 0;
  std::vector<bool> pauses;
  /// Set-up calls in the order they came (set_client_side_callbacks, advertiser_id, ...).
  std::vector<std::string> calls;

 private:
  bool rewarded_available_ = true;
  bool showing_ = false;
  RewardedOutcome outcome_ = RewardedOutcome::Rewarded;
  bool interstitial_available_ = true;
  bool interstitial_ready_ = false;
  bool offerwall_available_ = false;
  int offerwall_credits_ = 0;
  long long offerwall_total_ = 0;
};

}  // namespace engine
