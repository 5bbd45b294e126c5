#include "platform/analytics/analytics.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/core/log.h"

namespace engine {

// ---- Records ----

void AnalyticsRecordSink::start(const std::string& app_id, const std::string& channel) {
  nlohmann::ordered_json r;
  r["event"] = "start";
  r["app_id_given"] = !app_id.empty();
  r["channel"] = channel;
  write(std::move(r));
}

void AnalyticsRecordSink::set_profile(const std::string& account_id, int profile_type) {
  nlohmann::ordered_json r;
  r["event"] = "profile";
  r["account"] = account_id;
  r["type"] = profile_type;
  write(std::move(r));
}

void AnalyticsRecordSink::custom_event(const std::string& event_id,
                                       const std::map<std::string, std::string>& parameters) {
  nlohmann::ordered_json r;
  r["event"] = "custom";
  r["id"] = event_id;
  r["params"] = nlohmann::ordered_json::object();
  for (const auto& [k, v] : parameters) r["params"][k] = v;
  write(std::move(r));
}

void AnalyticsRecordSink::mission_begin(const std::string& mission_id) {
  write({{"event", "mission_begin"}, {"mission", mission_id}});
}

void AnalyticsRecordSink::mission_completed(const std::string& mission_id) {
  write({{"event", "mission_completed"}, {"mission", mission_id}});
}

void AnalyticsRecordSink::mission_failed(const std::string& mission_id, const std::string& cause) {
  write({{"event", "mission_failed"}, {"mission", mission_id}, {"cause", cause}});
}

void AnalyticsRecordSink::charge_request(const ChargeRequest& c) {
  nlohmann::ordered_json r;
  r["event"] = "charge_request";
  r["order"] = c.order_id;
  r["item"] = c.item_id;
  r["amount"] = c.amount;
  r["currency"] = c.currency;
  r["virtual_currency"] = c.virtual_currency;
  r["payment"] = c.payment_type;
  write(std::move(r));
}

void AnalyticsRecordSink::charge_success(const std::string& order_id) {
  write({{"event", "charge_success"}, {"order", order_id}});
}

std::vector<nlohmann::ordered_json> RecordingAnalytics::of_kind(const std::string& kind) const {
  std::vector<nlohmann::ordered_json> out;
  for (const auto& r : records)
    if (r.value("event", "") == kind) out.push_back(r);
  return out;
}

// ---- JSON lines ----

struct JsonLinesAnalytics::File {
  std::ofstream out;
};

JsonLinesAnalytics::JsonLinesAnalytics(std::string path) : path_(std::move(path)) {}
JsonLinesAnalytics::~JsonLinesAnalytics() = default;

std::string JsonLinesAnalytics::device_id() {
  if (!device_id_.empty()) return device_id_;
  const std::filesystem::path id_file =
      std::filesystem::path(path_).parent_path() / "analytics_device_id";
  {
    std::ifstream in(id_file);
    std::string id;
    if (in && std::getline(in, id) && id.size() == 32 &&
        id.find_first_not_of("0123456789abcdef") == std::string::npos)
      return device_id_ = id;
  }
  std::random_device rd;
  std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(gen()),
                static_cast<unsigned long long>(gen()));
  device_id_ = text;
  std::ofstream out(id_file, std::ios::trunc);
  out << device_id_ << "\n";
  if (!out)
    log_warning("analytics: cannot keep the device id in " + id_file.string() +
                "; it changes with every start");
  return device_id_;
}

void JsonLinesAnalytics::write(nlohmann::ordered_json record) {
  if (failed_) return;
  if (!file_) {
    file_ = std::make_unique<File>();
    file_->out.open(path_, std::ios::app | std::ios::binary);
    if (!file_->out) {
      failed_ = true;
      log_error("analytics: cannot open " + path_ + "; reports are dropped");
      return;
    }
  }
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  nlohmann::ordered_json line;
  line["time"] = static_cast<long long>(now.count());
  for (auto it = record.begin(); it != record.end(); ++it) line[it.key()] = it.value();
  file_->out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  file_->out.flush();
  if (!file_->out) {
    failed_ = true;
    log_error("analytics: cannot write to " + path_ + "; reports are dropped");
  }
}

}  // namespace engine
