/*
 * Plays the part of an ad network on a desktop: it loads settings from JSON, then answers each
 * request by queuing the events a network would send. A rewarded break is a small state machine
 * held in showing_, ended_ and break_start_. Showing a video starts it, poll() notices when the
 * countdown is over and queues the reward, and a close request or, with no player, a later poll
 * ends it. Flags change at once while handlers run only on a poll, so state can be ahead of the
 * events a handler has seen.
 */
#include "platform/ads/local_ad_network.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace engine {

namespace {

// Upper limit in seconds for "ads_video_seconds". The error message spells out 120 as text, so
// change both together.
constexpr double kLongestBreak = 120.0;

// A missing key counts as success and leaves out untouched; only a value of the wrong type fails.
// The comma expression stores the message and then returns false.
bool read_bool(const nlohmann::json& doc, const char* key, bool& out, std::string& error) {
  auto it = doc.find(key);
  if (it == doc.end()) return true;
  if (!it->is_boolean()) return error = std::string("\"") + key + "\" must be true or false", false;
  out = it->get<bool>();
  return true;
}

}  // namespace

bool load_local_ad_settings(const std::string& path, LocalAdSettings& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;  // no file: the defaults are the settings
  std::stringstream text;
  text << in.rdbuf();
  // The final false turns parse exceptions off, so malformed or empty text comes back as a
  // discarded value and is caught on the next line.
  const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return error = path + ": not a JSON object", false;

  // Starts from the caller's values, so keys absent from the file keep them. Working on a copy
  // leaves out unchanged when the function returns early.
  LocalAdSettings read = out;
  bool ok = true;
  std::string problems;
  // Collects every problem instead of stopping at the first, joined with "; ", so one run reports
  // all the bad keys.
  auto note = [&](const std::string& what) {
    ok = false;
    problems += (problems.empty() ? "" : "; ") + what;
  };
  std::string e;
  if (!read_bool(doc, "ads_video_available", read.video_available, e)) note(e);
  if (!read_bool(doc, "ads_video_show_fails", read.video_show_fails, e)) note(e);
  if (!read_bool(doc, "ads_interstitial_available", read.interstitial_available, e)) note(e);
  if (!read_bool(doc, "ads_offerwall_available", read.offerwall_available, e)) note(e);
  if (auto it = doc.find("ads_video_seconds"); it != doc.end()) {
    // The type test must come first: get<double>() throws on a value that is not a number, and the
    // short-circuit keeps it from running.
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() <= 0.0 ||
        it->get<double>() > kLongestBreak)
      note("\"ads_video_seconds\" must be a number above 0 and at most 120");
    else
      read.video_seconds = it->get<double>();
  }
  if (auto it = doc.find("ads_offerwall_credits"); it != doc.end()) {
    // A value such as 5.0 is refused, since JSON treats it as a floating-point number. The range
    // is checked as long long before the value is narrowed to int.
    if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 1000000)
      note("\"ads_offerwall_credits\" must be a whole number from 0 to 1000000");
    else
      read.offerwall_credits = static_cast<int>(it->get<long long>());
  }
  // Reports misspelt keys, which would otherwise be ignored silently. A new setting must be added
  // to this list as well as read above, or it is reported as unknown.
  for (auto item = doc.begin(); item != doc.end(); ++item) {
    const std::string& key = item.key();
    static const char* known[] = {"ads_video_available",     "ads_video_seconds",
                                  "ads_video_show_fails",    "ads_interstitial_available",
                                  "ads_offerwall_available", "ads_offerwall_credits"};
    if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return key == k; }))
      note("unknown key \"" + key + "\"");
  }
  out = read;  // good values are kept even when another one is bad
  if (!ok) error = path + ": " + problems;
  return ok;
}

LocalAdNetwork::LocalAdNetwork(const Time& clock, LocalAdSettings settings, bool player_present)
    : clock_(clock), settings_(settings), player_present_(player_present) {}

void LocalAdNetwork::set_client_side_callbacks(bool on) {
  log_debug(std::string("ads: local network: client-side reward callbacks ") + (on ? "on" : "off"));
}

std::string LocalAdNetwork::advertiser_id() {
  // A desktop has no advertising id; the all-zero id is what phones report when tracking is off.
  return "00000000-0000-0000-0000-000000000000";
}

void LocalAdNetwork::validate_integration() {
  log_debug(
      "ads: local network: integration check passed (no mediation adapters on this platform)");
}

void LocalAdNetwork::init(const std::string& app_key) {
  if (started_) {
    log_warning("ads: local network: start asked twice; ignored");
    return;
  }
  started_ = true;
  log_info("ads: local network started (app key " + mask_app_key(app_key) + ", video " +
           (settings_.video_available ? "available" : "unavailable") + ")");
  // Queued rather than emitted here, so a handler connected after init() but before the next poll
  // still hears it.
  post([this] { rewarded_.availability_changed.emit(settings_.video_available); });
  if (settings_.offerwall_available) post([this] { offerwall_.availability.emit(true); });
}

bool LocalAdNetwork::is_rewarded_video_available() {
  return started_ && settings_.video_available && !showing_;
}

// A refused show is answered by a show_failed event, not by a return value. The reasons are tested
// in order: not started, already showing, then no video.
void LocalAdNetwork::show_rewarded_video() {
  if (!started_ || !settings_.video_available || showing_) {
    const std::string why = !started_  ? "network not started"
                            : showing_ ? "a video is already showing"
                                       : "no video to show";
    post([this, why] { rewarded_.show_failed.emit(AdError{509, "Show Fail - " + why}); });
    return;
  }
  // Availability does not look at this setting, so the network can report a video as available and
  // still fail the show. No break starts, so showing_ stays false.
  if (settings_.video_show_fails) {
    post([this] {
      rewarded_.show_failed.emit(AdError{520, "Show Fail - the local network is set to fail"});
    });
    return;
  }
  showing_ = true;
  ended_ = false;
  break_start_ = now();
  std::ostringstream what;
  what << "ads: local network: rewarded break of " << settings_.video_seconds << " s";
  log_info(what.str());
  post([this] { rewarded_.opened.emit(); });
  post([this] { rewarded_.started.emit(); });
}

float LocalAdNetwork::seconds_left() const {
  if (!showing_ || ended_) return 0.0f;
  // With a 5 s break and 2 s gone this gives 3. The lower bound of 0 covers the time between the
  // countdown running out and the poll that sets ended_.
  return static_cast<float>(std::max(0.0, settings_.video_seconds - (now() - break_start_)));
}

void LocalAdNetwork::close_pressed() {
  // A second tap finds showing_ already false, so closed is queued once per break.
  if (!showing_) return;
  if (!ended_) log_info("ads: local network: break closed early, no reward");
  close_break();
}

// Both flags are cleared before the closed event is delivered, so a new show is accepted from this
// moment on.
void LocalAdNetwork::close_break() {
  showing_ = false;
  ended_ = false;
  post([this] { rewarded_.closed.emit(); });
}

void LocalAdNetwork::poll() {
  // The break advances before the base poll delivers, so ended and rewarded reach handlers in the
  // same poll that queues them. With no player, the else-if leaves closing to the following poll,
  // which puts closed after the reward.
  if (showing_) {
    if (ended_ && !player_present_) {
      close_break();
    } else if (!ended_ && now() - break_start_ >= settings_.video_seconds - 1e-9) {
      ended_ = true;
      post([this] { rewarded_.ended.emit(); });
      post([this] { rewarded_.rewarded.emit(AdPlacement{}); });
    }
  }
  AdMediation::poll();
}

void LocalAdNetwork::load_interstitial() {
  if (settings_.interstitial_available) {
    // Ready at once, before the ready event is delivered, so a show straight after the load
    // succeeds.
    interstitial_ready_ = true;
    post([this] { interstitial_.ready.emit(); });
  } else {
    post([this] {
      interstitial_.load_failed.emit(
          AdError{509, "Load Fail - no interstitial on the local network"});
    });
  }
}

void LocalAdNetwork::show_interstitial() {
  // One load pays for one show: the flag is cleared below, and another show without a fresh load
  // fails.
  if (!interstitial_ready_) {
    post([this] {
      interstitial_.show_failed.emit(AdError{509, "Show Fail - no interstitial loaded"});
    });
    return;
  }
  // The game never shows one; an instant open/close keeps the event order honest if it ever does.
  interstitial_ready_ = false;
  post([this] { interstitial_.opened.emit(); });
  post([this] { interstitial_.show_succeeded.emit(); });
  post([this] { interstitial_.closed.emit(); });
}

void LocalAdNetwork::show_offerwall() {
  if (!settings_.offerwall_available) {
    post([this] {
      offerwall_.show_failed.emit(AdError{509, "Show Fail - no offerwall on the local network"});
    });
    return;
  }
  post([this] { offerwall_.opened.emit(); });
  if (settings_.offerwall_credits > 0) {
    // The total runs over the network's lifetime. With credits set to 10, the second show reports
    // credits "10" and totalCredits "20". The text is built now and captured by value, so later
    // shows cannot alter a credit still in the queue.
    offerwall_total_ += settings_.offerwall_credits;
    OfferwallCredit credit{{"credits", std::to_string(settings_.offerwall_credits)},
                           {"totalCredits", std::to_string(offerwall_total_)}};
    post([this, credit] { offerwall_.credited.emit(credit); });
  }
  post([this] { offerwall_.closed.emit(); });
}

void LocalAdNetwork::on_application_pause(bool paused) {
  log_debug(std::string("ads: local network: application ") + (paused ? "paused" : "resumed"));
}

std::unique_ptr<LocalAdNetwork> make_local_ad_network(const Engine& engine, bool player_present) {
  LocalAdSettings settings;
  std::string error;
  // The result only decides whether to log. The network is built either way, with whatever
  // settings could be read.
  if (!load_local_ad_settings(engine.content_path("ads.json"), settings, error))
    log_error("ads: " + error);
  return std::make_unique<LocalAdNetwork>(engine.time(), settings, player_present);
}

}  // namespace engine
