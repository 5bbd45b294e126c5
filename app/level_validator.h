#pragma once
// The level validator's table and rules. quiverfall --validate-levels flies every map from a
// first-time record on one seed with several players: the best, the worst, one who never steers
// and some who drag once to a fixed place and hold it; these are the rows it prints and the
// difficulty rules it holds the maps to.
#include <string>
#include <vector>

namespace KestrelQuiverfall {

/// One player's run on one map.
struct ValidatedRun {
  bool played = false;  // false: the map could not be flown (see `error`)
  bool won = false;
  double seconds = 0.0;  // game time of the flight
  int arrived = 0;       // count at the check line; 0 for a run lost on the track
  int peak = 0;          // largest count of the run
  int step = 0;          // podium step reached, 1..21; 0 for a run lost on the track
  int reward = 0;
  std::string error;
};

/// The run of a player who holds one place across the road (-2 left .. 2 right).
struct HeldRun {
  float place = 0.0f;
  ValidatedRun run;
};

struct ValidatedMap {
  int map = 0;
  std::string error;  // the map itself is broken: what and where
  int margin = 0;     // arrows the best player must keep at the check line, by the level table
  ValidatedRun best, worst;
  ValidatedRun still;  // never steers after the start tap
  std::vector<HeldRun> held;
};

/// The difficulty rules, with what they compare against.
struct LevelRules {
  int worst_loses_from = 3;       // from this map on the worst player must lose, and so must
                                  // the one who never steers and each one who holds a place
  int anyone_wins_until = 1;      // maps below this are won by every player
  double min_seconds = 25.0;      // a won run takes at least this long
  double max_seconds = 50.0;      // and at most this
  double max_reward_drop = 0.10;  // the best reward falls by no more than this from map to map
  int largest_swarm = 0;          // the renderer's cap on shown arrows: no run may count more
};

/// The podium step of a multiplier of the step table (X1.0 -> 1 .. X5.0 -> 21), 0 for none.
int step_of(float multiplier);

/// One line per broken rule, naming the map; empty when every rule holds.
std::vector<std::string> broken_rules(const std::vector<ValidatedMap>& maps,
                                      const LevelRules& rules);

/// The table the validator prints: a header, a rule, one Markdown row per map.
std::string validation_table(const std::vector<ValidatedMap>& maps);

/// A row as text and back, to hand it from the process that flew the map.
std::string encode_map(const ValidatedMap& map);
bool decode_map(const std::string& text, ValidatedMap& out);

}  // namespace KestrelQuiverfall
