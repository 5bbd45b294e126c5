#pragma once
// A hidden control: nine quick taps on it (no gap longer than 0.5 s of game time) open the
// about panel on the topmost canvas. It is invisible but still takes taps.
#include <string>

#include "platform/core/game_object.h"

class TouchCo : public engine::Component {
 public:
  /// Taps counted in the current burst after its first (the ninth tap makes it 8).
  int mNum = 0;
  /// Game time of the previous tap, seconds.
  double _laseTime = 0.0;
  /// Resource path of the about panel's template.
  std::string _aboutPrefab = "Quiverfall/Prefabs/ui/AboutPanel";

  void TouchDown();

  void awake() override;

 private:
  void open_panel();
};
