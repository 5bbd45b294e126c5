#pragma once
// The analytics SDK as a platform service: start, the anonymous profile, custom events, level
// (mission) reports and ad-revenue (charge) reports. Fire and forget: a backend's own failures
// are logged, never returned. Register one with engine.add_service; with none, nothing is sent.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"

namespace engine {

/// One ad view as a revenue record.
struct ChargeRequest {
  std::string order_id;
  std::string item_id;
  double amount = 0.0;
  std::string currency;  // ISO code, e.g. "CNY"
  double virtual_currency = 0.0;
  std::string payment_type;  // e.g. "AD"
};

class AnalyticsSdk : public Engine::ServiceBase {
 public:
  /// `app_id` is a key of the deployment: backends never write it anywhere readable.
  virtual void start(const std::string& app_id, const std::string& channel) = 0;
  /// A stable id of this installation.
  virtual std::string device_id() = 0;
  /// `profile_type` 0 = anonymous.
  virtual void set_profile(const std::string& account_id, int profile_type) = 0;
  virtual void custom_event(const std::string& event_id,
                            const std::map<std::string, std::string>& parameters) = 0;
  virtual void mission_begin(const std::string& mission_id) = 0;
  virtual void mission_completed(const std::string& mission_id) = 0;
  virtual void mission_failed(const std::string& mission_id, const std::string& cause) = 0;
  virtual void charge_request(const ChargeRequest& charge) = 0;
  virtual void charge_success(const std::string& order_id) = 0;
};

/// Turns every call into one JSON record ({"event": ..., fields}); backends say where it goes.
class AnalyticsRecordSink : public AnalyticsSdk {
 public:
  void start(const std::string& app_id, const std::string& channel) override;
  void set_profile(const std::string& account_id, int profile_type) override;
  void custom_event(const std::string& event_id,
                    const std::map<std::string, std::string>& parameters) override;
  void mission_begin(const std::string& mission_id) override;
  void mission_completed(const std::string& mission_id) override;
  void mission_failed(const std::string& mission_id, const std::string& cause) override;
  void charge_request(const ChargeRequest& charge) override;
  void charge_success(const std::string& order_id) override;

 protected:
  virtual void write(nlohmann::ordered_json record) = 0;
  /// A level report ({"event", "mission"[, "cause"]}): a record written by default; a backend
  /// may write it without building one (a run starts with one, and a run allocates nothing).
  virtual void write_mission(const char* event, const std::string& mission_id,
                             const std::string* cause);
};

/// For tests: keeps every record in memory, in order.
class RecordingAnalytics : public AnalyticsRecordSink {
 public:
  std::string device_id() override { return device; }
  /// Records of one kind ("custom", "mission_begin", "charge_success", ...).
  std::vector<nlohmann::ordered_json> of_kind(const std::string& kind) const;

  std::vector<nlohmann::ordered_json> records;
  std::string device = "recorded-device";

 protected:
  void write(nlohmann::ordered_json record) override { records.push_back(std::move(record)); }
};

/// The desktop backend: appends one JSON line per record, with its time in whole seconds since
/// 1970, to a file (analytics.jsonl in the data folder). The device id is made once and kept in
/// "analytics_device_id" beside the file. A file that reaches `max_bytes` is renamed to
/// "<path>.1" (replacing the one kept before) and a new one begun, so the log never takes more
/// than about twice that.
class JsonLinesAnalytics : public AnalyticsRecordSink {
 public:
  static constexpr std::uintmax_t kDefaultMaxBytes = 1024 * 1024;
  explicit JsonLinesAnalytics(std::string path, std::uintmax_t max_bytes = kDefaultMaxBytes);
  ~JsonLinesAnalytics() override;
  std::string device_id() override;
  const std::string& path() const { return path_; }

 protected:
  void write(nlohmann::ordered_json record) override;
  void write_mission(const char* event, const std::string& mission_id,
                     const std::string* cause) override;

 private:
  bool open_file();
  /// Appends `text` to the file as one line, moving a full file aside first.
  void write_line(const std::string& text);
  std::string line_;  // the level reports' line, its room kept
  std::string path_;
  std::uintmax_t max_bytes_;
  std::uintmax_t bytes_ = 0;  // in the file being written
  std::string device_id_;
  struct File;
  std::unique_ptr<File> file_;
  bool failed_ = false;
};

}  // namespace engine
