/*
 * Forwards game events, level results and ad views to the analytics service, which is looked up
 * again for each report; when there is none, the report is dropped and not queued. Ad views take a
 * longer path: ShowCharge sends a request and puts the order in ChargeDic, and fixed_update then
 * repeats its success report until the count runs out. init starts the SDK once, after the
 * settings are loaded.
 */
#include "services/analytics/td_scenes.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "data/const_app.h"
#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

TdScenes* TdScenes::instance = nullptr;

TdScenes& TdScenes::Instance(engine::World& world) {
  if (instance) return *instance;
  instance = &engine::find_or_create_persistent<TdScenes>(world, "TdScenes");
  return *instance;
}

void TdScenes::awake() {
  if (!instance) instance = this;
}

void TdScenes::on_destroy() {
  if (instance == this) instance = nullptr;
}

engine::AnalyticsSdk* TdScenes::sdk() const { return engine().service<engine::AnalyticsSdk>(); }

void TdScenes::init() {
  // Set only after a completed start, so an init that failed for lack of a service or an id can be
  // called again.
  if (started_) return;
  engine::AnalyticsSdk* analytics = sdk();
  if (!analytics) {
    engine::log_debug("analytics: no analytics service; reports go nowhere");
    return;
  }
  // The settings must be loaded before the id and channel are read from them.
  ConstApp::ensure_loaded(engine().content_root());
  const std::string& app_id = ConstApp::Td_appId();
  if (app_id.empty()) {
    engine::log_error("analytics: no valid td_app_id setting; the analytics SDK is not started");
    return;
  }
  engine::log_debug("analytics: SDK start begins");
  analytics->start(app_id, ConstApp::analytics_channel());
  engine::log_debug("analytics: SDK start completed");
  started_ = true;
  analytics->set_profile(analytics->device_id(), 0);
}

void TdScenes::event_custom(const std::string& _eventId, const std::string& _key,
                            const std::string& _value) {
  engine::log_debug("analytics: event " + _eventId + " " + _key + "=" + _value);
  if (engine::AnalyticsSdk* analytics = sdk()) analytics->custom_event(_eventId, {{_key, _value}});
}

void TdScenes::event_lv(int state, const std::string& missionId, const std::string& cause) {
  engine::AnalyticsSdk* analytics = sdk();
  // A run begins with this report: its debug line is built only when it goes somewhere.
  const bool logged = engine::log_debug_wanted();
  switch (state) {
    case LV_BEGIN:
      if (logged) engine::log_debug("analytics: level " + missionId + " begins");
      if (analytics) analytics->mission_begin(missionId);
      break;
    case LV_COMPLET:
      if (logged) engine::log_debug("analytics: level " + missionId + " completed");
      if (analytics) analytics->mission_completed(missionId);
      break;
    case LV_FAILED:
      if (logged) engine::log_debug("analytics: level " + missionId + " failed: " + cause);
      if (analytics) analytics->mission_failed(missionId, cause);
      break;
    default:
      break;
  }
}

void TdScenes::event_dic(const std::string& _eventId,
                         const std::map<std::string, std::string>& parameters) {
  if (engine::AnalyticsSdk* analytics = sdk()) analytics->custom_event(_eventId, parameters);
}

// Rounding decides which views share an order id: 101.4 s and 100.6 s both give 101, while 101.6 s
// gives 102.
long long TdScenes::GetTimeStamp() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const double seconds = std::chrono::duration<double>(since).count();
  return std::llrint(seconds);  // the default rounding mode: nearest, halves to even
}

void TdScenes::ShowCharge(const std::string& kind) {
  const std::string order_id = std::to_string(time_stamp());
  // Order ids have a resolution of one second: a second view within it has no id of its own.
  if (ChargeDic.count(order_id)) {
    engine::log_debug("analytics: ad view " + order_id +
                      " already pending; this one is not recorded");
    return;
  }
  // Entered even without an analytics service; the count then runs down in fixed_update with
  // nothing sent.
  ChargeDic[order_id] = kSuccessReports;
  if (engine::AnalyticsSdk* analytics = sdk())
    analytics->charge_request({order_id, kind, 1.0, "CNY", 1.0, "AD"});
}

void TdScenes::fixed_update() {
  // The time is tested before this step is added, and the limit itself is not enough. With steps
  // of 0.5 s the sum is exactly 3.0 at the seventh call, which does nothing; the eighth runs the
  // cycle.
  if (_lastTime > kReportPeriod) {
    engine::AnalyticsSdk* analytics = sdk();
    // Works on a copy because the loop erases finished orders from the map, which would invalidate
    // the iterator in use.
    const std::vector<std::pair<std::string, int>> pending(ChargeDic.begin(), ChargeDic.end());
    for (const auto& [order_id, left] : pending) {
      if (analytics) analytics->charge_success(order_id);
      // A count of 3 gives three reports: it drops to 2, then to 1, and the third report erases
      // the order.
      if (left - 1 > 0) {
        ChargeDic[order_id] = left - 1;
      } else {
        ChargeDic.erase(order_id);
      }
    }
    _lastTime = 0.0f;
  }
  _lastTime += static_cast<float>(engine().time().delta);
}
