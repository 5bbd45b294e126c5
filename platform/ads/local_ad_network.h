#pragma once
// The desktop's own ad network: a rewarded video is a full-screen break with a countdown and a
// close button. It reports opened/started/ended/rewarded/closed as a real network would, so the
// game's reward path runs unchanged on a machine with no ad SDK.
//
// The break is drawn by whoever draws the UI: it asks showing() and seconds_left(), and forwards
// a tap on the close button to close_pressed(). Closing before the countdown ends forfeits the
// reward. With no player (headless), the break counts down in game time and closes by itself
// once it has paid, so scripted sessions can claim by video.
#include <memory>
#include <string>

#include "platform/ads/ad_mediation.h"
#include "platform/core/time.h"

namespace engine {

/// Settings of the local network (content/ads.json).
struct LocalAdSettings {
  bool video_available = true;         // "ads_video_available"
  double video_seconds = 5.0;          // "ads_video_seconds", > 0 and at most 120
  bool video_show_fails = false;       // "ads_video_show_fails": every show reports a failure
  bool interstitial_available = true;  // "ads_interstitial_available"
  bool offerwall_available = false;    // "ads_offerwall_available"
  int offerwall_credits = 0;           // "ads_offerwall_credits", >= 0
};

/// Reads the settings file. A missing file gives the defaults; a broken file or a bad value
/// gives false with `error` naming it, and `out` keeps the defaults for everything not read.
bool load_local_ad_settings(const std::string& path, LocalAdSettings& out, std::string& error);

class LocalAdNetwork : public AdMediation {
 public:
  /// `clock` must outlive the network (the engine's Time). With `player_present` the countdown
  /// runs in real time and waits for close_pressed(); without, it runs in game time and closes
  /// itself.
  LocalAdNetwork(const Time& clock, LocalAdSettings settings, bool player_present);

  void set_client_side_callbacks(bool on) override;
  std::string advertiser_id() override;
  void validate_integration() override;
  void init(const std::string& app_key) override;
  bool started() const override { return started_; }

  bool is_rewarded_video_available() override;
  void show_rewarded_video() override;
  void load_interstitial() override;
  bool is_interstitial_ready() override { return interstitial_ready_; }
  void show_interstitial() override;
  bool is_offerwall_available() override { return settings_.offerwall_available; }
  void show_offerwall() override;
  void on_application_pause(bool paused) override;

  void poll() override;

  // ---- the break, for whoever draws it ----
  bool showing() const { return showing_; }
  /// Seconds until the reward is earned; 0 once it is (the close button then pays).
  float seconds_left() const;
  /// The player tapped the break's close button.
  void close_pressed();

  const LocalAdSettings& settings() const { return settings_; }

 private:
  double now() const { return player_present_ ? clock_.real_time : clock_.time; }
  void close_break();

  const Time& clock_;
  LocalAdSettings settings_;
  bool player_present_;
  bool started_ = false;
  bool showing_ = false;
  bool ended_ = false;
  double break_start_ = 0.0;
  bool interstitial_ready_ = false;
  long long offerwall_total_ = 0;
};

/// The desktop network with the settings of <content root>/ads.json; a bad file is logged and
/// the defaults stand in for what could not be read.
std::unique_ptr<LocalAdNetwork> make_local_ad_network(const Engine& engine, bool player_present);

}  // namespace engine
