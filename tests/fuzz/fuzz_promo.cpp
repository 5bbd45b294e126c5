// The promotion server's answer: it is read or refused, and what is read keeps the caps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/quiet_log.h"
#include "services/promo/daru_voze_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qf_fuzz::quiet_log();
  constexpr int kMaxGames = 8;
  DaruVozeInfo info;
  std::string error;
  if (!read_daru_voze_info(std::string(reinterpret_cast<const char*>(data), size), kMaxGames, info,
                           error))
    return 0;
  if (info.Splashgames.size() > kMaxGames || info.Recomgames.size() > kMaxGames) std::abort();
  return 0;
}
