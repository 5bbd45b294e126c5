#pragma once
// The last log lines, kept in a fixed buffer so that a crash report can copy them out from
// inside a signal handler (no allocation, no lock, only write(2)).
#include <string_view>

namespace engine {

inline constexpr int kLogRingLines = 200;

/// Keeps `line` (cut to a few hundred bytes) as the newest of the last kLogRingLines.
void log_ring_add(std::string_view prefix, std::string_view line);
/// Writes the kept lines, oldest first, one per line, to `fd`. Safe inside a signal handler.
void log_ring_write(int fd);
/// How many lines are kept now (at most kLogRingLines).
int log_ring_size();

}  // namespace engine
