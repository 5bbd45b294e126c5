/*
 * Opens the first joystick that SDL knows as a game controller and wraps its handle in a device
 * that owns it and closes it on destruction.
 */
#include "platform/sdl/sdl_rumble.h"

#include <SDL.h>

#include <algorithm>

#include "platform/core/log.h"

namespace engine {
namespace {

class SdlRumble : public RumbleDevice {
 public:
  explicit SdlRumble(SDL_GameController* controller) : controller_(controller) {}
  ~SdlRumble() override { SDL_GameControllerClose(controller_); }
  bool rumble(float strength, double seconds) override {
    // Clamping comes first because an out-of-range float has no defined Uint16 value; 0.5 gives
    // 32767, sent to both motors.
    const auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 0xFFFF);
    const auto ms = static_cast<Uint32>(std::clamp(seconds, 0.0, 1.0) * 1000.0);
    return SDL_GameControllerRumble(controller_, level, level, ms) == 0;
  }

 private:
  SDL_GameController* controller_;
};

}  // namespace

std::unique_ptr<RumbleDevice> open_sdl_rumble() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    log_debug(std::string("device: no controller support: ") + SDL_GetError());
    return nullptr;
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // A controller that will not open is passed over, and the loop goes on to the next index.
    if (SDL_GameController* c = SDL_GameControllerOpen(i)) {
      log_info(std::string("device: rumble on ") +
               (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "a controller"));
      return std::make_unique<SdlRumble>(c);
    }
  }
  return nullptr;
}

}  // namespace engine
