/*
 * Puts a sink in place that appends each line to a list, keeps the sink it displaced and restores
 * that one on destruction; meanwhile the displaced sink gets nothing.
 */
#pragma once
// Records every log line while alive, for tests that check what was reported.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"

namespace qf_test {

class LogCapture {
 public:
  LogCapture() {
    previous_ = engine::set_log_sink(
        [this](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
  }
  ~LogCapture() { engine::set_log_sink(std::move(previous_)); }
  // The installed sink holds this object's address, so a copy would receive no lines, yet would
  // restore a sink too.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool any_containing(std::string_view text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  bool has_line_starting(std::string_view prefix) const {
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  engine::LogSink previous_;
};

}  // namespace qf_test
