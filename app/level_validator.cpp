/*
 * Judges the recorded results of simulated players on each map against a set of level rules, and
 * turns those results into text. The rule check first looks at each map alone, then compares best
 * rewards between maps, and returns one message per broken rule, so an empty list means that none
 * was found. The table is for reading, while the JSON pair carries a map's results through a
 * string and back. Nothing here plays a map; the runs come in already filled.
 */
#include "app/level_validator.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

namespace KestrelQuiverfall {

namespace {

/// "held at -1.0": the player who holds that place.
std::string held_name(float place) {
  char text[32];
  std::snprintf(text, sizeof text, "held at %+.1f", place);
  return text;
}

// Each true condition adds 1, so a run that never ended counts as not won.
int held_wins(const ValidatedMap& m) {
  int n = 0;
  for (const HeldRun& h : m.held) n += h.run.played && h.run.won;
  return n;
}

}  // namespace

// Numbers the multipliers from 1.0 to 5.0 in steps of 0.2: 1.0 gives 1, 1.2 gives 2 and 5.0 gives
// 21. Anything outside that range gives 0, and the negated comparison sends NaN there too.
// Rounding is needed because a float such as 1.2 is not exact, and plain truncation could land one
// step low.
int step_of(float multiplier) {
  if (!(multiplier >= 0.99f) || multiplier > 5.01f) return 0;
  return static_cast<int>(std::lround((multiplier - 1.0f) / 0.2f)) + 1;
}

std::vector<std::string> broken_rules(const std::vector<ValidatedMap>& maps,
                                      const LevelRules& rules) {
  std::vector<std::string> out;
  auto name = [](const ValidatedMap& m) { return "Map_" + std::to_string(m.map); };
  for (const ValidatedMap& m : maps) {
    // A map with an error has no runs worth judging, so the error is its only message from this
    // loop.
    if (!m.error.empty()) {
      out.push_back(name(m) + ": " + m.error);
      continue;
    }
    // The list points into the map being checked, so it must not outlive this pass of the loop.
    // The best, worst and still runs come first, followed by one entry for each held place.
    std::vector<std::pair<std::string, const ValidatedRun*>> runs = {
        {"best", &m.best}, {"worst", &m.worst}, {"still", &m.still}};
    for (const HeldRun& h : m.held) runs.emplace_back(held_name(h.place), &h.run);
    for (const auto& [who_name, run] : runs) {
      const char* who = who_name.c_str();
      // A run that did not end is reported once and skipped, since its time and peak say nothing.
      if (!run->played) {
        out.push_back(name(m) + ": the " + who + " player's run did not end: " + run->error);
        continue;
      }
      // Only won runs are timed, and the player who never steers is exempt, picked out by address
      // rather than by name.
      if (run->won && run != &m.still &&
          (run->seconds < rules.min_seconds || run->seconds > rules.max_seconds)) {
        char text[160];
        std::snprintf(text, sizeof text, ": the %s player's run takes %.1f s, not %.0f to %.0f s",
                      who, run->seconds, rules.min_seconds, rules.max_seconds);
        out.push_back(name(m) + text);
      }
      // A limit of 0 or less turns this check off.
      if (rules.largest_swarm > 0 && run->peak > rules.largest_swarm)
        out.push_back(name(m) + ": the " + who + " player's swarm reaches " +
                      std::to_string(run->peak) + " arrows, more than the " +
                      std::to_string(rules.largest_swarm) + " that are drawn");
    }
    if (m.best.played && !m.best.won) out.push_back(name(m) + ": the best player loses");
    if (m.best.played && m.best.won && m.best.arrived < m.margin)
      out.push_back(name(m) + ": the best player keeps " + std::to_string(m.best.arrived) +
                    " arrows at the check line, fewer than the table's margin of " +
                    std::to_string(m.margin));
    // This bound includes its own map number, while the anyone-wins bound further down excludes
    // its own. With both set to 5, map 4 must be won by every player, and map 5 must be lost by
    // the worst, still and held players.
    if (m.map >= rules.worst_loses_from) {
      if (m.worst.played && m.worst.won) out.push_back(name(m) + ": the worst player wins");
      if (m.still.played && m.still.won)
        out.push_back(name(m) + ": the player who never steers wins");
      for (const HeldRun& h : m.held)
        if (h.run.played && h.run.won)
          out.push_back(name(m) + ": the " + held_name(h.place) + " player wins");
    }
    if (m.map < rules.anyone_wins_until)
      for (const auto& [who, run] : runs)
        if (run->played && !run->won)
          out.push_back(name(m) + ": the " + who + " player loses a map anyone should win");
  }
  const ValidatedMap* previous = nullptr;
  for (const ValidatedMap& m : maps) {
    // A skipped map does not become the previous one either, so the next map is compared with the
    // last one whose best run ended.
    if (!m.error.empty() || !m.best.played) continue;
    // With an allowed drop of 0.25 and a previous reward of 200, a reward of 149 is reported and
    // 150 passes.
    if (previous && m.best.reward < (1.0 - rules.max_reward_drop) * previous->best.reward)
      out.push_back(
          name(m) + ": the best reward falls from " + std::to_string(previous->best.reward) +
          " on " + name(*previous) + " to " + std::to_string(m.best.reward) + ", by more than " +
          std::to_string(static_cast<int>(std::lround(rules.max_reward_drop * 100))) + " %");
    previous = &m;
  }
  // Only the first and last maps are compared here, and equal rewards count as no growth. This
  // catches a slow decline whose single steps all stay within the allowed drop.
  if (maps.size() >= 2 && maps.front().best.played && maps.back().best.played &&
      maps.back().best.reward <= maps.front().best.reward)
    out.push_back("the best reward does not grow over the maps: " + name(maps.front()) + " pays " +
                  std::to_string(maps.front().best.reward) + ", " + name(maps.back()) + " " +
                  std::to_string(maps.back().best.reward));
  return out;
}

std::string validation_table(const std::vector<ValidatedMap>& maps) {
  std::string out =
      "| map | seconds | margin | best count | worst count | best step | best reward | best | "
      "worst | still | held won | best largest |\n"
      "|---:|---:|---:|---:|---:|---:|---:|---|---|---|---:|---:|\n";
  auto result = [](const ValidatedRun& r) { return !r.played ? "none" : r.won ? "won" : "lost"; };
  for (const ValidatedMap& m : maps) {
    char row[320];
    if (!m.error.empty()) {
      std::snprintf(row, sizeof row, "| %d | broken: %s |\n", m.map, m.error.c_str());
    } else {
      // The held column reads as wins over places tried, so 2/5 means that two of five held places
      // won.
      std::snprintf(row, sizeof row,
                    "| %d | %.1f | %d | %d | %d | %d | %d | %s | %s | %s | %d/%zu | %d |\n", m.map,
                    m.best.seconds, m.margin, m.best.arrived, m.worst.arrived, m.best.step,
                    m.best.reward, result(m.best), result(m.worst), result(m.still), held_wins(m),
                    m.held.size(), m.best.peak);
    }
    out += row;
  }
  return out;
}

namespace {

nlohmann::json run_json(const ValidatedRun& r) {
  return {{"played", r.played}, {"won", r.won},   {"seconds", r.seconds}, {"arrived", r.arrived},
          {"peak", r.peak},     {"step", r.step}, {"reward", r.reward},   {"error", r.error}};
}

// The keys must match those written by run_json. A missing key or a wrong type throws, and
// decode_map turns that into false.
void run_from(const nlohmann::json& j, ValidatedRun& r) {
  r.played = j.at("played").get<bool>();
  r.won = j.at("won").get<bool>();
  r.seconds = j.at("seconds").get<double>();
  r.arrived = j.at("arrived").get<int>();
  r.peak = j.at("peak").get<int>();
  r.step = j.at("step").get<int>();
  r.reward = j.at("reward").get<int>();
  r.error = j.at("error").get<std::string>();
}

}  // namespace

std::string encode_map(const ValidatedMap& m) {
  nlohmann::json held = nlohmann::json::array();
  for (const HeldRun& h : m.held) held.push_back({{"place", h.place}, {"run", run_json(h.run)}});
  return nlohmann::json{{"map", m.map},
                        {"error", m.error},
                        {"margin", m.margin},
                        {"best", run_json(m.best)},
                        {"worst", run_json(m.worst)},
                        {"still", run_json(m.still)},
                        {"held", held}}
      .dump();
}

bool decode_map(const std::string& text, ValidatedMap& out) {
  // With exceptions switched off, malformed text gives a discarded value, which is not an object
  // and so fails the next test.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return false;
  try {
    ValidatedMap m;
    m.map = j.at("map").get<int>();
    m.error = j.at("error").get<std::string>();
    m.margin = j.at("margin").get<int>();
    run_from(j.at("best"), m.best);
    run_from(j.at("worst"), m.worst);
    run_from(j.at("still"), m.still);
    for (const nlohmann::json& h : j.at("held")) {
      HeldRun run;
      run.place = h.at("place").get<float>();
      run_from(h.at("run"), run.run);
      m.held.push_back(run);
    }
    // The result is handed over only after every field has been read, so a failed decode leaves
    // the caller's map as it was.
    out = std::move(m);
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace KestrelQuiverfall
