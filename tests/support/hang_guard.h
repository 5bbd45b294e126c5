#pragma once
// How long a test waits for something that must happen (a program's exit, a server's answer, a
// worker's result) before it calls it hung. Guards are minutes: far past what the slowest build
// on two loaded cores needs, so only a real hang reaches them. Speed is for the benchmarks.
// QF_TEST_TIME_SCALE (a factor, default 1) stretches every guard further where CI runs a slow
// build, such as the sanitizer pass.
#include <chrono>
#include <cstdlib>

namespace qf_test {

inline double test_time_scale() {
  const char* text = std::getenv("QF_TEST_TIME_SCALE");
  if (!text || !*text) return 1.0;
  char* end = nullptr;
  const double scale = std::strtod(text, &end);
  return (*end == '\0' && scale >= 1.0 && scale <= 100.0) ? scale : 1.0;
}

/// `limit` stretched by QF_TEST_TIME_SCALE.
inline std::chrono::milliseconds hang_guard(std::chrono::milliseconds limit) {
  return std::chrono::milliseconds(
      static_cast<long long>(static_cast<double>(limit.count()) * test_time_scale()));
}

/// The point in time `limit` (stretched) from now.
inline std::chrono::steady_clock::time_point hang_deadline(std::chrono::milliseconds limit) {
  return std::chrono::steady_clock::now() + hang_guard(limit);
}

}  // namespace qf_test
