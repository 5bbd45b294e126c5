/*
 * Passes a vibration request on to the browser in whole milliseconds.
 */
#include "platform/web/web_vibration.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, qf_vibrate, (int ms), {
  if (navigator.vibrate) navigator.vibrate(ms);
});
// clang-format on

namespace engine {

void WebVibration::create_vibrator(int times) {
  // Counts each call, even one with nothing to vibrate.
  ++requested;
  if (times <= 0) return;
  qf_vibrate(static_cast<int>(RumbleVibration::seconds_for(times) * 1000.0));
}

}  // namespace engine
