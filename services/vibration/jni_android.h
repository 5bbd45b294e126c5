#pragma once
// The bridge to the platform side's vibration: the contact routing asks for a buzz through it.
#include "platform/core/game_object.h"

class JniAndroid : public engine::Component {
 public:
  static JniAndroid* Instance;

  /// Hands `times` unchanged to the platform's vibration (10 at an enemy squad or the podium, 15
  /// at a gate). Nothing happens while the record's vibration setting is off or when the
  /// platform has no vibration.
  void CreateVibrator(int times);

  void awake() override;
  void on_destroy() override;
};
