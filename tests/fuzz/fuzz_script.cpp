// A pointer script file (--script): it loads as events in bounded time order or is refused with
// an error naming the line. The same file read as a recording (--replay): its header is read or
// refused with an error, and its end time is within a day.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/script_input.h"
#include "app/session_recording.h"
#include "fuzz/quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qf_fuzz::quiet_log();
  // The parser reads a file, so each input is written to one of this process's own.
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("qf_fuzz_script_" + std::to_string(::getpid()) + ".txt"))
                                      .string();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::vector<KestrelQuiverfall::PointerEvent> events;
  std::string error;
  if (KestrelQuiverfall::load_pointer_script(path, events, error)) {
    for (const auto& e : events)
      if (!(e.time >= 0.0 && e.time <= 86400.0)) std::abort();
  } else if (error.rfind("script: ", 0) != 0) {
    std::abort();
  }
  KestrelQuiverfall::RecordingHeader header;
  error.clear();
  if (KestrelQuiverfall::read_recording_header(path, header, error)) {
    if (header.width < 16 || header.height < 16 || header.width > 16384 || header.height > 16384)
      std::abort();
  } else if (error.rfind("replay: ", 0) != 0) {
    std::abort();
  }
  const double end = KestrelQuiverfall::recording_end_time(path);
  if (!(end >= 0.0 && end <= 86400.0)) std::abort();
  return 0;
}
