#pragma once
// Vibration in the browser: navigator.vibrate, for `times` hundredths of a second like the
// desktop's rumble. Browsers without it (desktop ones, iOS Safari) just ignore the request.
#include "platform/device/vibration.h"

namespace engine {

class WebVibration : public Vibration {
 public:
  void create_vibrator(int times) override;
  long long requested = 0;
};

}  // namespace engine
