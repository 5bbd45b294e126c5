#pragma once
// The readers log every repair they make; thousands of those lines a second are the point of a
// fuzz run, not news, so the targets drop them.
#include <string_view>

#include "platform/core/log.h"

namespace qf_fuzz {

inline void quiet_log() {
  static const bool once = [] {
    engine::set_log_sink([](engine::LogLevel, std::string_view) {});
    return true;
  }();
  (void)once;
}

}  // namespace qf_fuzz
