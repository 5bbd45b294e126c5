/*
 * Hands each line to the sink first, then to the ring and stderr; the verbose flag holds debug
 * lines back from the last two only.
 */
#include "platform/core/log.h"

#include <cstdio>

#include "platform/core/log_ring.h"

namespace engine {
namespace {
bool g_verbose = false;
LogSink g_sink;
}  // namespace

void log(LogLevel level, std::string_view line) {
  if (g_sink) g_sink(level, line);
  if (level == LogLevel::Debug && !g_verbose) return;
  const char* prefix = level == LogLevel::Error     ? "error: "
                       : level == LogLevel::Warning ? "warning: "
                                                    : "";
  log_ring_add(prefix, line);
  // The view need not end in a NUL, so its length goes in as the precision.
  std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
}

void set_log_verbose(bool verbose) { g_verbose = verbose; }

bool log_debug_wanted() { return g_verbose || static_cast<bool>(g_sink); }

LogSink set_log_sink(LogSink sink) {
  LogSink old = std::move(g_sink);
  g_sink = std::move(sink);
  return old;
}

}  // namespace engine
