#pragma once
#include <cstdint>

namespace KestrelQuiverfall {

/// What a waypoint mover does at the end of its list.
enum class KestrelRepeatType : std::int32_t {
  Single = 0,
  PingPong = 1,
  SimpleRepeat = 2,
  None = 3
};

}  // namespace KestrelQuiverfall
