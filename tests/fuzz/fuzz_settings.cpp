// The settings file: it is read whole, or each setting it refuses is named in the log.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/const_app.h"
#include "fuzz/quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qf_fuzz::quiet_log();
  ConstApp::load_text(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
  return 0;
}
