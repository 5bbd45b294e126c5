/*
 * Records each request before deciding whether to rumble, so zero, negative and deviceless
 * requests still count.
 */
#include "platform/device/vibration.h"

#include <algorithm>

namespace engine {

double RumbleVibration::seconds_for(int times) { return std::clamp(times, 0, 100) / 100.0; }

void RumbleVibration::create_vibrator(int times) {
  ++requested;
  last_times = times;
  if (times <= 0 || !device_) return;
  device_->rumble(kStrength, seconds_for(times));
}

}  // namespace engine
