#pragma once
// Rumbles the first connected game controller (the desktop's stand-in for a phone's buzz).
#include <memory>

#include "platform/device/vibration.h"

namespace engine {

/// nullptr when SDL's controller support cannot start or no controller is connected.
std::unique_ptr<RumbleDevice> open_sdl_rumble();

}  // namespace engine
