#pragma once
// Log lines for every layer. Each line starts with its subsystem ("prefs:", "pool:").
// Tests can capture lines to check what was reported.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

/// Writes one line. Debug lines are shown only when verbose logging is on.
void log(LogLevel level, std::string_view line);
inline void log_debug(std::string_view line) { log(LogLevel::Debug, line); }
inline void log_info(std::string_view line) { log(LogLevel::Info, line); }
inline void log_warning(std::string_view line) { log(LogLevel::Warning, line); }
inline void log_error(std::string_view line) { log(LogLevel::Error, line); }

/// Debug lines to stderr or not (off by default so that headless output stays readable).
void set_log_verbose(bool verbose);
/// Whether a debug line would go anywhere: a caller building one line per event mid-run can
/// skip the work (and its allocation) when not.
bool log_debug_wanted();

/// Every line also goes to this sink when set (tests record lines with it). Returns the previous
/// one.
using LogSink = std::function<void(LogLevel, std::string_view)>;
LogSink set_log_sink(LogSink sink);

}  // namespace engine
