#pragma once
// The ad-mediation SDK as the game sees it: start with an application key, availability and
// show of rewarded videos, interstitial load/show, offerwall, banner events, the pause hook.
// Every SDK event is queued by the backend and handed out in poll(), on the main loop, so a
// handler may safely touch the scene. Register a backend with engine.add_service<...>().
//
// Index: AdPlacement/AdError, AdEvent (handler lists), AdMediation (the SDK and its events).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "platform/core/signal.h"

#include "platform/core/engine.h"

namespace engine {

/// What a rewarded placement pays, as the network reports it.
struct AdPlacement {
  std::string placement_name = "DefaultRewardedVideo";
  std::string reward_name = "Virtual Item";
  int reward_amount = 1;
};

/// A network error: code and human-readable text.
struct AdError {
  int code = 0;
  std::string description;
};

/// One SDK event: handlers connect with a scoped connection (engine::Signal).
template <class... Args>
using AdEvent = engine::Signal<Args...>;

struct RewardedVideoEvents {
  AdEvent<> opened;
  AdEvent<> closed;
  AdEvent<bool> availability_changed;
  AdEvent<> started;
  AdEvent<> ended;
  AdEvent<AdPlacement> rewarded;
  AdEvent<AdError> show_failed;
  AdEvent<AdPlacement> clicked;
};

struct InterstitialEvents {
  AdEvent<> ready;
  AdEvent<AdError> load_failed;
  AdEvent<> show_succeeded;
  AdEvent<AdError> show_failed;
  AdEvent<> clicked;
  AdEvent<> opened;
  AdEvent<> closed;
};

struct BannerEvents {
  AdEvent<> loaded;
  AdEvent<AdError> load_failed;
  AdEvent<> clicked;
  AdEvent<> screen_presented;
  AdEvent<> screen_dismissed;
  AdEvent<> left_application;
};

/// Offerwall credit: "credits" (this grant) and "totalCredits", as text, the way networks send
/// them.
using OfferwallCredit = std::map<std::string, std::string>;

struct OfferwallEvents {
  AdEvent<> closed;
  AdEvent<> opened;
  AdEvent<AdError> show_failed;
  AdEvent<OfferwallCredit> credited;
  AdEvent<AdError> credits_failed;
  AdEvent<bool> availability;
};

class AdMediation : public Engine::ServiceBase {
 public:
  ~AdMediation() override = default;

  /// Reward notifications are delivered to the client rather than only to a server.
  virtual void set_client_side_callbacks(bool on) = 0;
  /// The device's advertising id ("00000000-0000-0000-0000-000000000000" when there is none).
  virtual std::string advertiser_id() = 0;
  /// Checks the SDK's own set-up and logs what it finds.
  virtual void validate_integration() = 0;
  /// Starts the SDK. The key is a credential: backends never log it in full.
  virtual void init(const std::string& app_key) = 0;
  virtual bool started() const = 0;

  virtual bool is_rewarded_video_available() = 0;
  virtual void show_rewarded_video() = 0;
  virtual void load_interstitial() = 0;
  virtual bool is_interstitial_ready() = 0;
  virtual void show_interstitial() = 0;
  virtual bool is_offerwall_available() = 0;
  virtual void show_offerwall() = 0;
  /// The application went to the background (true) or came back (false).
  virtual void on_application_pause(bool paused) = 0;

  RewardedVideoEvents& rewarded_video_events() { return rewarded_; }
  InterstitialEvents& interstitial_events() { return interstitial_; }
  BannerEvents& banner_events() { return banner_; }
  OfferwallEvents& offerwall_events() { return offerwall_; }

  /// Delivers the events queued before this poll; events queued while delivering wait for the next.
  void poll() override;
  size_t queued_events() const { return queue_.size(); }

 protected:
  /// Queues one delivery; backends call it from wherever the network answers.
  void post(std::function<void()> delivery) { queue_.push_back(std::move(delivery)); }

  RewardedVideoEvents rewarded_;
  InterstitialEvents interstitial_;
  BannerEvents banner_;
  OfferwallEvents offerwall_;

 private:
  std::deque<std::function<void()>> queue_;
};

/// "1a*******": enough to tell keys apart in a log, never the key itself.
std::string mask_app_key(const std::string& key);

}  // namespace engine
