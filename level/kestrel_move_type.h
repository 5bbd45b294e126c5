#pragma once
#include <cstdint>

namespace KestrelQuiverfall {

/// How a waypoint mover steps towards its current waypoint.
enum class KestrelMoveType : std::int32_t { MoveTowards = 0, Lerp = 1 };

}  // namespace KestrelQuiverfall
