#pragma once
// The line in front of the podium area; only its tag matters.
#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class CheckHelper : public engine::Component {};

}  // namespace KestrelQuiverfall
