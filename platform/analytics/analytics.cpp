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

JsonLinesAnalytics::JsonLinesAnalytics(std::string path, std::uintmax_t max_bytes)
    : path_(std::move(path)), max_bytes_(max_bytes) {}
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

bool JsonLinesAnalytics::open_file() {
  file_ = std::make_unique<File>();
  file_->out.open(path_, std::ios::app | std::ios::binary);
  if (!file_->out) {
    failed_ = true;
    log_error("analytics: cannot open " + path_ + "; reports are dropped");
    return false;
  }
  std::error_code ec;
  bytes_ = std::filesystem::file_size(path_, ec);
  if (ec) bytes_ = 0;
  return true;
}

void JsonLinesAnalytics::write(nlohmann::ordered_json record) {
  if (failed_) return;
  if (!file_ && !open_file()) return;
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  nlohmann::ordered_json line;
  line["time"] = static_cast<long long>(now.count());
  for (auto it = record.begin(); it != record.end(); ++it) line[it.key()] = it.value();
  const std::string text =
      line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
  if (bytes_ > 0 && bytes_ + text.size() > max_bytes_) {
    // One old file is kept: the reports of a long while, but never a disk's worth.
    file_.reset();
    std::error_code ec;
    std::filesystem::rename(path_, path_ + ".1", ec);
    if (ec) log_warning("analytics: cannot move " + path_ + " aside: " + ec.message());
    if (!open_file()) return;
    if (ec) {
      // Still the old file: rather a new start than a log without end.
      file_->out.close();
      file_->out.open(path_, std::ios::trunc | std::ios::binary);
      bytes_ = 0;
    }
  }
  file_->out << text;
  file_->out.flush();
  bytes_ += text.size();
  if (!file_->out) {
    failed_ = true;
    log_error("analytics: cannot write to " + path_ + "; reports are dropped");
  }
}

}  // namespace engine
