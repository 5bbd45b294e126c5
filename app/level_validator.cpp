#include "app/level_validator.h"

#include <cmath>
#include <cstdio>

namespace KestrelQuiverfall {

int step_of(float multiplier) {
  if (!(multiplier >= 0.99f) || multiplier > 5.01f) return 0;
  return static_cast<int>(std::lround((multiplier - 1.0f) / 0.2f)) + 1;
}

std::vector<std::string> broken_rules(const std::vector<ValidatedMap>& maps,
                                      const LevelRules& rules) {
  std::vector<std::string> out;
  auto name = [](const ValidatedMap& m) { return "Map_" + std::to_string(m.map); };
  for (const ValidatedMap& m : maps) {
    if (!m.error.empty()) {
      out.push_back(name(m) + ": " + m.error);
      continue;
    }
    for (const ValidatedRun* run : {&m.best, &m.worst}) {
      const char* who = run == &m.best ? "best" : "worst";
      if (!run->played) {
        out.push_back(name(m) + ": the " + who + " player's run did not end: " + run->error);
        continue;
      }
      if (run->won && (run->seconds < rules.min_seconds || run->seconds > rules.max_seconds)) {
        char text[160];
        std::snprintf(text, sizeof text, ": the %s player's run takes %.1f s, not %.0f to %.0f s",
                      who, run->seconds, rules.min_seconds, rules.max_seconds);
        out.push_back(name(m) + text);
      }
      if (rules.largest_swarm > 0 && run->peak > rules.largest_swarm)
        out.push_back(name(m) + ": the " + who + " player's swarm reaches " +
                      std::to_string(run->peak) + " arrows, more than the " +
                      std::to_string(rules.largest_swarm) + " that are drawn");
    }
    if (m.best.played && !m.best.won) out.push_back(name(m) + ": the best player loses");
    if (m.worst.played && m.worst.won && m.map >= rules.worst_loses_from)
      out.push_back(name(m) + ": the worst player wins");
  }
  const ValidatedMap* previous = nullptr;
  for (const ValidatedMap& m : maps) {
    if (!m.error.empty() || !m.best.played) continue;
    if (previous && m.best.reward < (1.0 - rules.max_reward_drop) * previous->best.reward)
      out.push_back(
          name(m) + ": the best reward falls from " + std::to_string(previous->best.reward) +
          " on " + name(*previous) + " to " + std::to_string(m.best.reward) + ", by more than " +
          std::to_string(static_cast<int>(std::lround(rules.max_reward_drop * 100))) + " %");
    previous = &m;
  }
  if (maps.size() >= 2 && maps.front().best.played && maps.back().best.played &&
      maps.back().best.reward <= maps.front().best.reward)
    out.push_back("the best reward does not grow over the maps: " + name(maps.front()) + " pays " +
                  std::to_string(maps.front().best.reward) + ", " + name(maps.back()) + " " +
                  std::to_string(maps.back().best.reward));
  return out;
}

std::string validation_table(const std::vector<ValidatedMap>& maps) {
  std::string out =
      "| map | seconds | best count | worst count | best step | worst step | best reward | "
      "worst reward | best | worst | best largest | worst largest |\n"
      "|---:|---:|---:|---:|---:|---:|---:|---:|---|---|---:|---:|\n";
  auto result = [](const ValidatedRun& r) { return !r.played ? "none" : r.won ? "won" : "lost"; };
  for (const ValidatedMap& m : maps) {
    char row[320];
    if (!m.error.empty()) {
      std::snprintf(row, sizeof row, "| %d | broken: %s |\n", m.map, m.error.c_str());
    } else {
      std::snprintf(row, sizeof row,
                    "| %d | %.1f | %d | %d | %d | %d | %d | %d | %s | %s | %d | %d |\n", m.map,
                    m.best.seconds, m.best.arrived, m.worst.arrived, m.best.step, m.worst.step,
                    m.best.reward, m.worst.reward, result(m.best), result(m.worst), m.best.peak,
                    m.worst.peak);
    }
    out += row;
  }
  return out;
}

}  // namespace KestrelQuiverfall
