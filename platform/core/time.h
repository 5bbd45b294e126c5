#pragma once

namespace engine {

/// Clocks of the frame loop, in seconds. Game time is capped per frame; real time is not.
struct Time {
  double time = 0.0;       // game time since start
  double delta = 0.0;      // game seconds of this frame (the fixed step inside fixed_update)
  double real_time = 0.0;  // real seconds since start
  double real_delta = 0.0;
  double fixed_time = 0.0;
  double fixed_step = 0.02;
  double max_delta = 0.25;  // a stall never moves the game further than this in one frame
  long long frame = 0;
};

}  // namespace engine
