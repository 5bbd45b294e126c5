#pragma once
#include <cstdint>
// Prints one JSON line on standard output whenever a run ends; tests and tools read it.
#include <functional>
#include <string>

#include "platform/core/handle.h"

namespace KestrelQuiverfall {

class GameController;

struct RunEnd {
  int map = 0;
  int level = 0;
  bool won = false;
  int arrows = 0;
  float multiplier = 0.0f;
  int pot = 0;
  int reward = 0;  // what the success screen pays plainly (multiplier x pot, truncated)
  // Not in the printed line; the level validator reads them.
  double seconds = 0.0;  // game time from take-off to the end of the run
  int peak = 0;          // the largest count seen after any frame of the run
  int arrived = 0;       // the count when the swarm crossed the check line (0: never)
};

/// {"event":"run_end","map":0,"level":1,"result":"won","arrows":12,"multiplier":1.4,"pot":37,"reward":51}
std::string run_end_line(const RunEnd& run);

/// Watches the game controller between frames and reports each run's end once.
class RunReporter {
 public:
  /// Call after every frame.
  void observe();
  int runs_ended() const { return runs_ended_; }
  /// What the success screen pays plainly for a run: multiplier x pot truncated, within
  /// 0..INT32_MAX; nothing for a loss.
  static int reward_paid(bool won, float multiplier, int pot);
  /// The level number shown for a record with `levels_won`: one more, saturating at INT32_MAX.
  static int level_shown(std::int32_t levels_won);
  /// From the start of a run (its start delay included) to its end.
  bool run_under_way() const;
  const RunEnd& last() const { return last_; }
  std::function<void(const RunEnd&)> on_end;
  /// Whether each run's end is printed as a line on standard output.
  bool print = true;

 private:
  /// The game scene's controller, found on first use and kept while it lives.
  GameController* game() const;
  mutable engine::Ref<GameController> game_;
  bool under_way_ = false;
  bool past_check_ = false;
  double started_at_ = 0.0;
  int runs_ended_ = 0;
  RunEnd current_;
  RunEnd last_;
};

}  // namespace KestrelQuiverfall
