// The saved record read from text: any text gives a record or a refusal, and a record that is
// read saves as text that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/player_data.h"
#include "fuzz/quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qf_fuzz::quiet_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  KestrelQuiverfall::PlayerData record;
  record.set_first_time_values();
  std::string error;
  if (!record.overwrite_from_text(text, error)) return 0;
  const std::string saved = record.to_text();
  KestrelQuiverfall::PlayerData again;
  if (!again.overwrite_from_text(saved, error) || again.to_text() != saved) std::abort();
  return 0;
}
