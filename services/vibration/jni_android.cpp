#include "services/vibration/jni_android.h"

#include <string>

#include "data/holder.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/vibration.h"

JniAndroid* JniAndroid::Instance = nullptr;

void JniAndroid::awake() { Instance = this; }

void JniAndroid::on_destroy() {
  if (Instance == this) Instance = nullptr;
}

void JniAndroid::CreateVibrator(int times) {
  // The callers check the setting too; checking here as well means no new caller can buzz a
  // player who switched it off.
  if (const KestrelQuiverfall::Holder* holder = KestrelQuiverfall::Holder::instance;
      holder && !holder->player_data.vibrate_state)
    return;
  engine::Vibration* vibration = engine().service<engine::Vibration>();
  if (!vibration) {
    if (engine::log_debug_wanted())
      engine::log_debug("vibration: no vibration on this platform; createVibrator(" +
                        std::to_string(times) + ") dropped");
    return;
  }
  vibration->create_vibrator(times);
}
