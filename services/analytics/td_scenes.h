#pragma once
// The analytics reporter: every game event, level report and ad-revenue record goes through it
// to the analytics SDK service. Lives on a "TdScenes" object that survives scene loads.
#include <functional>
#include <map>
#include <string>

#include "platform/core/game_object.h"

namespace engine {
class AnalyticsSdk;
class World;
}  // namespace engine

class TdScenes : public engine::Component {
 public:
  static constexpr int LV_BEGIN = 0;
  static constexpr int LV_COMPLET = 1;
  static constexpr int LV_FAILED = 2;

  static TdScenes* instance;
  /// The live reporter, or a new one on a new "TdScenes" object that survives scene loads.
  static TdScenes& Instance(engine::World& world);

  /// Pending ad-view records: order id -> success reports still to send.
  std::map<std::string, int> ChargeDic;
  /// Game seconds since the last report cycle.
  float _lastTime = 0.0f;
  /// Where ShowCharge takes its order ids from; GetTimeStamp unless a test sets a clock.
  std::function<long long()> time_stamp = &TdScenes::GetTimeStamp;

  /// Starts the SDK with the deployment's analytics id and channel, then the anonymous profile.
  void init();
  /// One event `_eventId` with the single parameter `_key` -> `_value`.
  void event_custom(const std::string& _eventId, const std::string& _key,
                    const std::string& _value);
  /// LV_BEGIN, LV_COMPLET or LV_FAILED (with `cause`) for the mission `missionId`; other states
  /// send nothing.
  void event_lv(int state, const std::string& missionId, const std::string& cause);
  /// One event with the given parameters, as they are.
  void event_dic(const std::string& _eventId, const std::map<std::string, std::string>& parameters);
  /// One ad view of `kind` as a revenue record: a charge request now, and a success report in
  /// each of the next three report cycles. A second view in the same second is dropped.
  void ShowCharge(const std::string& kind);
  /// Whole seconds since 1970-01-01 00:00 UTC, rounded to the nearest (halves to even).
  static long long GetTimeStamp();

  void awake() override;
  void on_destroy() override;
  void fixed_update() override;

  /// Seconds a report cycle waits for: a cycle runs at the first fixed step past it.
  static constexpr float kReportPeriod = 3.0f;
  static constexpr int kSuccessReports = 3;

 private:
  engine::AnalyticsSdk* sdk() const;
  bool started_ = false;
};
