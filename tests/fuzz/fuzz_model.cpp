// A model file: it parses or is refused with an error naming the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/quiet_log.h"
#include "platform/render/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qf_fuzz::quiet_log();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const engine::ModelResult result = engine::parse_model(text, "fuzz.json");
  if (!result.error.empty() && result.error.find("fuzz.json") == std::string::npos) std::abort();
  return 0;
}
