// A pointer script file (--script): it loads as events in bounded time order or is refused with
// an error naming the line.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/script_input.h"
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
  return 0;
}
