#pragma once
// The end marker behind the last step; only its tag matters.
#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class DestinationHelper : public engine::Component {};

}  // namespace KestrelQuiverfall
