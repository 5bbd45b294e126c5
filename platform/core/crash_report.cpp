#include "platform/core/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/core/log_ring.h"

namespace engine {
namespace {

constexpr std::size_t kPathBytes = 1024;
constexpr std::size_t kValueBytes = 512;
constexpr int kContextSlots = 8;

struct ContextSlot {
  char key[32] = {};
  std::atomic<unsigned> length{0};
  char value[kValueBytes] = {};
};

char g_folder[kPathBytes] = {};
ContextSlot g_context[kContextSlots];
char g_exception[kValueBytes] = {};  // the uncaught exception's message, set before abort()
std::atomic<bool> g_crashing{false};
// Room to run the handler in when the fault is a stack overflow.
alignas(16) char g_alt_stack[64 * 1024];

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// ---- async-signal-safe writing ----------------------------------------------------------------

void put(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}
void put(int fd, const char* text) { put(fd, text, std::strlen(text)); }

/// Decimal digits of `value`, zero-padded to `width`, into `out` (no terminator); the count.
std::size_t digits(char* out, unsigned long long value, std::size_t width) {
  char reversed[24];
  std::size_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < sizeof reversed);
  while (n < width && n < sizeof reversed) reversed[n++] = '0';
  for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

/// "YYYYMMDD-HHMMSS" of a UTC time, by arithmetic alone (gmtime is not signal-safe).
std::size_t utc_stamp(char* out, std::time_t now) {
  long long days = static_cast<long long>(now) / 86400;
  long long secs = static_cast<long long>(now) % 86400;
  if (secs < 0) secs += 86400, --days;
  // Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar).
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  std::size_t n = digits(out, static_cast<unsigned long long>(year), 4);
  n += digits(out + n, static_cast<unsigned long long>(month), 2);
  n += digits(out + n, static_cast<unsigned long long>(day), 2);
  out[n++] = '-';
  n += digits(out + n, static_cast<unsigned long long>(secs / 3600), 2);
  n += digits(out + n, static_cast<unsigned long long>(secs / 60 % 60), 2);
  n += digits(out + n, static_cast<unsigned long long>(secs % 60), 2);
  return n;
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV (invalid memory access)";
    case SIGBUS:
      return "SIGBUS (bus error)";
    case SIGFPE:
      return "SIGFPE (arithmetic fault)";
    case SIGILL:
      return "SIGILL (illegal instruction)";
    case SIGABRT:
      return "SIGABRT (abort)";
    default:
      return "a fatal signal";
  }
}

void write_report(int sig) {
  char stamp[32];
  const std::size_t stamp_size = utc_stamp(stamp, std::time(nullptr));
  char path[kPathBytes + 64];
  std::size_t n = 0;
  auto append = [&](const char* text, std::size_t size) {
    size = std::min(size, sizeof path - 1 - n);
    std::memcpy(path + n, text, size);
    n += size;
  };
  const std::size_t folder_size = std::strlen(g_folder);
  append(g_folder, folder_size);
  append("/", 1);
  const std::size_t name_at = n;
  append(kCrashReportPrefix, std::strlen(kCrashReportPrefix));
  append(stamp, stamp_size);
  append(".txt", 4);
  path[n] = '\0';

  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  put(fd, "Quiverfall crash report\n");
  put(fd, "what: ");
  if (sig == SIGABRT && g_exception[0]) {
    put(fd, "uncaught exception: ");
    put(fd, g_exception);
  } else {
    put(fd, "signal ");
    char number[8];
    put(fd, number, digits(number, static_cast<unsigned>(sig), 1));
    put(fd, " ");
    put(fd, signal_name(sig));
  }
  put(fd, "\ntime: ");
  put(fd, stamp, stamp_size);
  put(fd, " UTC\n");
  for (const ContextSlot& slot : g_context) {
    if (!slot.key[0]) continue;
    put(fd, slot.key);
    put(fd, ": ");
    put(fd, slot.value, std::min<std::size_t>(slot.length.load(), kValueBytes));
    put(fd, "\n");
  }
  put(fd, "backtrace:\n");
  void* frames[64];
  const int depth = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, depth, fd);
  put(fd, "last log lines:\n");
  log_ring_write(fd);
  ::fsync(fd);
  ::close(fd);

  // The marker last: a report half written when the process dies anyway is still announced.
  char marker[kPathBytes + 32];
  std::memcpy(marker, g_folder, folder_size);
  marker[folder_size] = '/';
  std::memcpy(marker + folder_size + 1, kCrashMarkerName, std::strlen(kCrashMarkerName) + 1);
  const int mfd = ::open(marker, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (mfd < 0) return;
  put(mfd, path + name_at);
  put(mfd, "\n");
  ::close(mfd);
}

void on_fatal_signal(int sig) {
  // A second fault (in another thread, or in the report itself) dies plainly.
  if (!g_crashing.exchange(true)) write_report(sig);
  // The default action of the same signal: the process ends just as it would have unhandled.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void on_terminate() {
  // Runs outside any signal: reading the exception may allocate. The report itself is written
  // by the abort's handler, so every way in shares one path.
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      std::strncpy(g_exception, e.what(), sizeof g_exception - 1);
    } catch (...) {
      std::strncpy(g_exception, "(not a std::exception)", sizeof g_exception - 1);
    }
  } else {
    std::strncpy(g_exception, "std::terminate called with no exception", sizeof g_exception - 1);
  }
  std::abort();
}

}  // namespace

void install_crash_handlers(const std::string& folder) {
  // Absolute: the report names where it lies, whatever folder the player started in.
  std::error_code ec;
  const std::string where = std::filesystem::absolute(folder, ec).lexically_normal().string();
  const std::string& chosen = ec ? folder : where;
  const std::size_t size = std::min(chosen.size(), kPathBytes - 1);
  std::memcpy(g_folder, chosen.data(), size);
  g_folder[size] = '\0';
  static bool installed = false;
  if (installed) return;
  installed = true;
  // backtrace() loads its unwinder on first use, which allocates: do that here, not in the handler.
  void* warm[2];
  ::backtrace(warm, 2);
  stack_t alt{};
  alt.ss_sp = g_alt_stack;
  alt.ss_size = sizeof g_alt_stack;
  ::sigaltstack(&alt, nullptr);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK;
  for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
  std::set_terminate(on_terminate);
}

void set_crash_context(std::string_view key, std::string_view value) {
  ContextSlot* slot = nullptr;
  for (ContextSlot& s : g_context) {
    if (std::string_view(s.key) == key) {
      slot = &s;
      break;
    }
    if (!slot && !s.key[0]) slot = &s;
  }
  if (!slot) return;
  if (!slot->key[0]) {
    const std::size_t k = std::min(key.size(), sizeof slot->key - 1);
    std::memcpy(slot->key, key.data(), k);
    slot->key[k] = '\0';
  }
  slot->length.store(0);
  const std::size_t v = std::min(value.size(), kValueBytes);
  std::memcpy(slot->value, value.data(), v);
  slot->length.store(static_cast<unsigned>(v));
}

std::optional<std::string> take_unannounced_crash(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path marker = fs::path(folder) / kCrashMarkerName;
  std::error_code ec;
  if (!fs::is_regular_file(marker, ec)) return std::nullopt;
  std::string name;
  {
    std::ifstream in(marker);
    std::getline(in, name);
  }
  fs::remove(marker, ec);
  // Only a report of ours: the marker names a plain file of this folder.
  if (name.rfind(kCrashReportPrefix, 0) != 0 || name.find('/') != std::string::npos)
    return std::nullopt;
  const fs::path report = fs::path(folder) / name;
  if (!fs::is_regular_file(report, ec)) return std::nullopt;
  const fs::path absolute = fs::absolute(report, ec).lexically_normal();
  return ec ? report.string() : absolute.string();
}

void prune_crash_reports(const std::string& folder, int keep) {
  namespace fs = std::filesystem;
  std::vector<fs::path> reports;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kCrashReportPrefix, 0) == 0 && entry.path().extension() == ".txt")
      reports.push_back(entry.path());
  }
  // The names carry their time, so the name order is the age order.
  std::sort(reports.begin(), reports.end());
  for (std::size_t i = 0; i + static_cast<std::size_t>(std::max(keep, 0)) < reports.size(); ++i)
    fs::remove(reports[i], ec);
}

}  // namespace engine
