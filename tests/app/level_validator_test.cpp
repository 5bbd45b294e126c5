// The level validator: its difficulty rules on hand-made tables, and the real program naming a
// broken map and its object.
#include "app/level_validator.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/app/program_runner.h"

namespace {

using namespace KestrelQuiverfall;
using namespace qf_app_test;

// Starts from a table of maps that breaks no rule, spoils it one way per case and expects the
// first message of broken_rules to name the damage. Small builders make the single runs and the
// table, so a case states just what differs. The row test covers step numbers, the printed table
// and the trip through encode_map and decode_map. The last test works on files instead: it lays
// out a two-map content folder, puts a faulty Map_1 in it and reads the exit code and output of
// the program.
ValidatedRun won(int reward, double seconds = 30.0, int peak = 50) {
  ValidatedRun r;
  r.played = r.won = true;
  r.reward = reward;
  r.seconds = seconds;
  r.peak = peak;
  r.step = 5;
  return r;
}

// A run that ended without a win. Its 12 s are far below the 24.9 s rejected as too short for a
// winner, yet good_maps uses it and must pass, so the length rule has to leave such losses alone.
ValidatedRun lost() {
  ValidatedRun r;
  r.played = true;
  r.seconds = 12.0;
  r.peak = 4;
  return r;
}

/// Maps 0..n-1 whose best rewards are 100, 110, ... with a margin of 10 arrows kept, and whose
/// other players lose, but for map 0, which everyone wins.
std::vector<ValidatedMap> good_maps(int n) {
  std::vector<ValidatedMap> maps;
  for (int i = 0; i < n; ++i) {
    ValidatedMap m;
    m.map = i;
    m.margin = 10;
    // Maps 0 to 5 pay 100 to 150. The reward cases reckon from these figures, so changing the
    // slope changes what they test.
    m.best = won(100 + 10 * i);
    m.best.arrived = 12;
    // Map 0 must be won by everyone, while a win by these players from map 3 on breaks a rule;
    // losing suits all the later maps.
    m.worst = m.still = i == 0 ? won(40) : lost();
    for (float place : {-2.0f, -1.0f, 1.0f, 2.0f}) m.held.push_back({place, m.still});
    maps.push_back(m);
  }
  return maps;
}

// The limits are tried from both sides where it matters: after map 4's 140, a reward of 124 is
// about 11.4 % down and breaks the rule, while 126 is exactly 10 % down and passes.
TEST(LevelRules, EachRuleBreaksAloneAndNamesItsMap) {
  LevelRules rules;
  // Fixed here so that the swarm case's peak of 322 is exactly one too many.
  rules.largest_swarm = 321;
  // Checked before the cases: a message from the unspoilt table could otherwise come first and be
  // mistaken for a case's own.
  EXPECT_TRUE(broken_rules(good_maps(6), rules).empty());

  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*spoil)(std::vector<ValidatedMap>&);
    const char* says;  // empty: no rule breaks
  } cases[] = {
      {"best loses", [](auto& m) { m[4].best = lost(); }, "Map_4: the best player loses"},
      {"worst wins from map 3", [](auto& m) { m[3].worst = won(50); },
       "Map_3: the worst player wins"},
      {"worst may win maps 0-2", [](auto& m) { m[2].worst = won(50); }, ""},
      {"still wins from map 3", [](auto& m) { m[3].still = won(50); },
       "Map_3: the player who never steers wins"},
      {"a held place wins from map 3", [](auto& m) { m[5].held[2].run = won(50); },
       "Map_5: the held at +1.0 player wins"},
      {"a held place may win maps 1-2", [](auto& m) { m[1].held[0].run = won(50); }, ""},
      {"someone loses map 0", [](auto& m) { m[0].held[1].run = lost(); },
       "Map_0: the held at -1.0 player loses a map anyone should win"},
      {"margin not kept", [](auto& m) { m[4].best.arrived = 9; },
       "Map_4: the best player keeps 9 arrows at the check line, fewer than the table's margin "
       "of 10"},
      {"reward drops 11 %", [](auto& m) { m[5].best.reward = 124; },
       "Map_5: the best reward falls"},
      {"reward drops exactly 10 %", [](auto& m) { m[5].best.reward = 126; }, ""},
      {"reward does not grow",
       [](auto& m) {
         // Map 0 already pays 100, so all six rewards become equal. Nothing falls, and the
         // complaint has to come from the growth rule.
         m[5].best.reward = 100;
         m[4].best.reward = 100;
         m[3].best.reward = 100;
         m[2].best.reward = 100;
         m[1].best.reward = 100;
       },
       "does not grow"},
      {"run too short", [](auto& m) { m[1].best.seconds = 24.9; },
       "Map_1: the best player's run takes 24.9 s"},
      {"run too long", [](auto& m) { m[2].worst = won(10, 50.5); },
       "Map_2: the worst player's run takes 50.5 s"},
      {"swarm beyond the drawn", [](auto& m) { m[0].best.peak = 322; },
       "Map_0: the best player's swarm reaches 322"},
      {"broken map", [](auto& m) { m[3].error = "cannot load it"; }, "Map_3: cannot load it"},
      {"run never ends", [](auto& m) { m[2].worst = ValidatedRun{}; },
       "Map_2: the worst player's run did not end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so one case's damage can't reach the next.
    std::vector<ValidatedMap> maps = good_maps(6);
    c.spoil(maps);
    const std::vector<std::string> broken = broken_rules(maps, rules);
    if (!*c.says) {
      // The streamed front() is evaluated only when the expectation fails, that is, when the list
      // has an entry.
      EXPECT_TRUE(broken.empty()) << broken.front();
      continue;
    }
    // Must stop the test here, since front() on an empty list is undefined. Only the first message
    // is compared; a spoilt run may cause others after it.
    ASSERT_FALSE(broken.empty());
    EXPECT_NE(broken.front().find(c.says), std::string::npos) << broken.front();
  }
}

TEST(LevelRules, StepsAndTableRows) {
  EXPECT_EQ(step_of(1.0f), 1);
  // Steps are 0.2 apart and start at 1.0 as step 1, so 4.8 is 19 steps further on, step 20.
  // Neither 1.2 nor 4.8 is exact as a float, so plain truncation could land one step short.
  EXPECT_EQ(step_of(1.2f), 2);
  EXPECT_EQ(step_of(4.8f), 20);
  EXPECT_EQ(step_of(5.0f), 21);
  EXPECT_EQ(step_of(0.0f), 0);
  std::vector<ValidatedMap> maps = good_maps(2);
  maps[1].error = "Map_1: broken";
  const std::string table = validation_table(maps);
  // Among the cells are the 30.0 s, margin 10, 12 arrived, step 5, reward 100, four of four held
  // places won and peak 50 set by good_maps and won.
  EXPECT_NE(table.find("| 0 | 30.0 | 10 | 12 | 0 | 5 | 100 | won | won | won | 4/4 | 50 |"),
            std::string::npos)
      << table;
  ValidatedMap back;
  ASSERT_TRUE(decode_map(encode_map(maps[0]), back));
  EXPECT_EQ(validation_table({back}), validation_table({maps[0]})) << "a row survives its way "
                                                                      "from the child process";
  // A row with only its map number is refused rather than filled up with defaults.
  EXPECT_FALSE(decode_map("{\"map\": 1}", back));
  EXPECT_NE(table.find("| 1 | broken: Map_1: broken |"), std::string::npos) << table;
}

/// A content folder that is the game's own but for a map count of 2 and the given Map_1.
std::string content_with_map_1(const TempDir& dir, const std::string& map_1) {
  const fs::path real = fs::path(QF_SOURCE_DIR) / "content";
  const fs::path root = dir.path() / "content";
  const fs::path prefabs = root / "Quiverfall" / "Prefabs";
  // Real folders, made first, because the links below are placed inside them.
  fs::create_directories(prefabs);
  auto link_all_but = [](const fs::path& from, const fs::path& to, const std::string& but) {
    for (const auto& entry : fs::directory_iterator(from))
      if (entry.path().filename() != but)
        fs::create_symlink(entry.path(), to / entry.path().filename());
  };
  link_all_but(real, root, "Quiverfall");
  // This removes the link just made, not the folder it points to. Left in place, it would send the
  // Map_1.json written below into the game's own levels.
  fs::remove(root / "levels");
  fs::create_directories(root / "levels");
  link_all_but(real / "Quiverfall", root / "Quiverfall", "Prefabs");
  // Holder.json is left out for the same reason: writing through a link would change the real
  // file.
  link_all_but(real / "Quiverfall" / "Prefabs", prefabs, "Holder.json");
  const std::string holder = read_file(real / "Quiverfall" / "Prefabs" / "Holder.json");
  // With the count at 2, just Map_0 and the given Map_1 are needed in the levels folder.
  write_file(prefabs / "Holder.json",
             std::regex_replace(holder, std::regex("\"all_\": \\d+"), "\"all_\": 2"));
  fs::create_symlink(real / "levels" / "Map_0.json", root / "levels" / "Map_0.json");
  write_file(root / "levels" / "Map_1.json", map_1);
  return root.string();
}

TEST(LevelValidator, ABrokenMapFailsTheRunNamingTheMapAndTheObject) {
  // The j delimiter in some raw strings is needed because "Gate (3)" contains a bracket followed
  // by a quote, which would end a plain raw string. Event numbers count from 0, so the second
  // entry is event 1.
  struct Case {
    const char* map_1;
    const char* says;
  } cases[] = {
      {R"({"name": "Map_1", "children": [{"name": "Road"}]})", "'Map_1' has no MapHelper"},
      {R"j({"name": "Map_1", "children": [{"name": "Gate (3)", "components": [{"component": "Portl"}]}]})j",
       "Gate (3)"},
      // The compact description: its entry at fault is named.
      {R"j({"map": 1, "track": [[0, 0], [0, 40], [0, 80]], "pieces": [1], "margin": 5,
            "events": [[20, "+5|X2"], [40, "+5|Q3"]], "podium": {"hp": 2, "grow": 1}})j",
       "map 1 event 1: 'Q3' is no gate"},
      {R"j({"map": 1, "track": [[0, 0], [0, 40], [0, 80]], "pieces": [1],
            "events": [], "podium": {"hp": 0, "grow": 1}})j",
       "map 1 podium hp needs a whole number from 1 to 200, not 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map_1);
    // A new folder per case, since creating a link that already exists throws. It has to outlive
    // the program run; its removal deletes the links and leaves their targets.
    TempDir dir;
    const std::string content = content_with_map_1(dir, c.map_1);
    const ProgramRun run = run_program({"--validate-levels", "--content", content});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.out.find("| 0 |"), std::string::npos) << run.out;  // map 0 was flown
    EXPECT_NE(run.out.find("levels: broken: Map_1: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  }
}

}  // namespace
