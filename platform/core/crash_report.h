#pragma once
// Crash reports: on a fatal signal, an abort or an uncaught exception the process writes
// crash-YYYYMMDD-HHMMSS.txt into a folder (what happened, a backtrace, the context lines the
// program set, the last log lines) and a marker naming it, then dies of the same signal as it
// would have without the handler. Everything the handler writes is prepared beforehand in fixed
// buffers; inside the handler only async-signal-safe calls run.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Installs the handlers (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, std::terminate); reports go
/// to `folder`, which must exist. Calling it again only changes the folder.
void install_crash_handlers(const std::string& folder);

/// A context line of the report ("map: 3"), replacing an earlier one of that key. Up to eight
/// keys; values are cut to a few hundred bytes. Cheap enough to call every frame.
void set_crash_context(std::string_view key, std::string_view value);

/// The marker the handler leaves beside its report.
inline constexpr const char* kCrashMarkerName = "crash_unannounced";
/// Report names start with this and end in ".txt".
inline constexpr const char* kCrashReportPrefix = "crash-";

/// The report a crash of an earlier session left and nobody was told of yet, once: the marker
/// is removed. nullopt when there is none.
std::optional<std::string> take_unannounced_crash(const std::string& folder);

/// Removes the oldest reports in `folder` until at most `keep` remain.
void prune_crash_reports(const std::string& folder, int keep);

}  // namespace engine
