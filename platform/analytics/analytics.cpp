/*
 * Turns analytics calls into JSON records and, for the desktop backend, appends them as lines to a
 * size-capped file. By default a report method builds an ordered record and hands it to the
 * virtual write(), which keeps it in memory or stamps it with the time and passes it to
 * write_line(). Mission reports have a shorter path in JsonLinesAnalytics: they are formatted into
 * a reused string, and fall back to a record only for non-ASCII text. The file is opened at the
 * first line written, and once opening or writing fails, failed_ makes later reports return at
 * once.
 */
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
  // A yes or no stands in for the id, so the key itself never enters a record.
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
  // Set to an empty object first, so an event without parameters still carries "params":{}.
  r["params"] = nlohmann::ordered_json::object();
  for (const auto& [k, v] : parameters) r["params"][k] = v;
  write(std::move(r));
}

void AnalyticsRecordSink::mission_begin(const std::string& mission_id) {
  write_mission("mission_begin", mission_id, nullptr);
}

void AnalyticsRecordSink::mission_completed(const std::string& mission_id) {
  write_mission("mission_completed", mission_id, nullptr);
}

void AnalyticsRecordSink::mission_failed(const std::string& mission_id, const std::string& cause) {
  write_mission("mission_failed", mission_id, &cause);
}

void AnalyticsRecordSink::write_mission(const char* event, const std::string& mission_id,
                                        const std::string* cause) {
  nlohmann::ordered_json r;
  r["event"] = event;
  r["mission"] = mission_id;
  // A null cause leaves the key out, as for begun and completed missions; an empty cause is still
  // written, as "".
  if (cause) r["cause"] = *cause;
  write(std::move(r));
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

namespace {
// Room for a level report's line: an id and a cause far longer than any level's.
constexpr std::size_t kLineRoom = 512;

/// Appends `text` as a JSON string, escaped as the JSON writer does; false (nothing promised
/// about `out`) for text beyond plain ASCII, which the writer checks as UTF-8 first.
bool append_json_string(std::string& out, const std::string& text) {
  out += '"';
  for (const char ch : text) {
    // Plain char may be signed, and a byte such as 0xC3 would then be negative and slip past the
    // test for non-ASCII text.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return false;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", c);
          out += code;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return true;
}

long long seconds_now() {
  return static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
}
}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::string path, std::uintmax_t max_bytes)
    : path_(std::move(path)), max_bytes_(max_bytes) {
  line_.reserve(kLineRoom);
}
// Defined where File is a complete type, which the unique_ptr needs to delete it.
JsonLinesAnalytics::~JsonLinesAnalytics() = default;

// Looks in memory first, then in the id file, and only then makes a new id and stores it.
std::string JsonLinesAnalytics::device_id() {
  if (!device_id_.empty()) return device_id_;
  const std::filesystem::path id_file =
      std::filesystem::path(path_).parent_path() / "analytics_device_id";
  {
    std::ifstream in(id_file);
    std::string id;
    // Only exactly 32 lowercase hex digits are accepted; a missing, cut or edited id file leads to
    // a new id below.
    if (in && std::getline(in, id) && id.size() == 32 &&
        id.find_first_not_of("0123456789abcdef") == std::string::npos)
      return device_id_ = id;
  }
  std::random_device rd;
  std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
  // Two 64-bit numbers of 16 padded hex digits each, plus the terminator, make 33.
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(gen()),
                static_cast<unsigned long long>(gen()));
  device_id_ = text;
  std::ofstream out(id_file, std::ios::trunc);
  out << device_id_ << "\n";
  // A failed save is no error for the caller: device_id_ still holds the id for the rest of this
  // run.
  if (!out)
    log_warning("analytics: cannot keep the device id in " + id_file.string() +
                "; it changes with every start");
  return device_id_;
}

// Opens for appending and counts what is already there, so the size limit holds across runs. On
// failure file_ stays set, and failed_ is what keeps later reports out.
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
  nlohmann::ordered_json line;
  line["time"] = seconds_now();
  for (auto it = record.begin(); it != record.end(); ++it) line[it.key()] = it.value();
  // The replace handler swaps invalid UTF-8 for the replacement character; the default one would
  // throw out of a fire-and-forget call.
  write_line(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n');
}

void JsonLinesAnalytics::write_mission(const char* event, const std::string& mission_id,
                                       const std::string* cause) {
  if (failed_) return;
  // The same line the JSON writer makes, formatted in room kept from the last one.
  line_.clear();
  char head[64];
  // `event` goes in unescaped, so it must be plain text like the literals the mission methods
  // pass. With "mission_completed" and ten-digit seconds the head takes 57 characters of the 64.
  std::snprintf(head, sizeof head, "{\"time\":%lld,\"event\":\"%s\",\"mission\":", seconds_now(),
                event);
  line_ += head;
  bool plain = append_json_string(line_, mission_id);
  if (plain && cause) {
    line_ += ",\"cause\":";
    plain = append_json_string(line_, *cause);
  }
  // The half-built line is dropped and the base class builds a record instead, which comes back
  // through write(); line_ is cleared at the next report.
  if (!plain) {
    AnalyticsRecordSink::write_mission(event, mission_id, cause);
    return;
  }
  line_ += "}\n";
  write_line(line_);
}

void JsonLinesAnalytics::write_line(const std::string& text) {
  if (!file_ && !open_file()) return;
  // With a limit of 1000, 900 bytes written and a line of 150, the file is moved first. The test
  // for bytes_ > 0 lets a line longer than the whole limit go into an empty file rather than move
  // empty files around.
  if (bytes_ > 0 && bytes_ + text.size() > max_bytes_) {
    // One old file is kept: the reports of a long while, but never a disk's worth.
    file_.reset();
    // The stream is closed before the rename, since Windows may refuse to move an open file.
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
  // Flushed line by line, so a crash loses little and a full disk shows in the check below.
  file_->out.flush();
  bytes_ += text.size();
  if (!file_->out) {
    failed_ = true;
    log_error("analytics: cannot write to " + path_ + "; reports are dropped");
  }
}

}  // namespace engine
