// A whole session played through the game's own screens: the program runs headless with the
// session fixture (tests/fixtures/session/, written by tools/make_session.py) and its tap script,
// and the record it leaves in the store must be exactly the one the game's rules predict.
//
// The fixture is the real content folder with five files swapped: three short straight maps
// whose gates and track squads span the road (no steering), the holder pinned to those three
// maps, and the ad settings pinned to a 5 s break. Screens, scenes, record, economy and ad
// facade are the real ones.
//
// What the session does and what it must leave (a = arrow level, c = coin level at the time;
// a track squad pays default + zoom x (c - 1) at once; the reward is trunc(float(mult) x pot)):
//
//   run  map    arrows                              track pay      pot               mult  reward
//   claim     coins
//   ---  -----  ----------------------------------  -------------  ----------------  ----  ------
//   --------  ----- 1    Map_0  a=1: 1+12=13, squad hp 4 -> 9,      25             10+12+15 = 37
//   x1.4  51      plain     25+51 = 76
//               steps 2, 3, 3 (+ last hit on hp 20)                (51.8 truncated)
//   2    Map_1  a=1: 1+20=21, squad hp 2 -> 19,     10             5+5+5+5+27 = 47   x1.8  84 video
//   x3  76+10+252 = 338
//               steps 3, 3, 3, 3, 3 (+ 4 on hp 30)                 (84.6 truncated)
//   3    Map_2  a=1: 1+4=5, squad hp 3 -> 2,        30             -                 -     0
//   restart   338+30 = 368
//               "-3" gate finds 2 arrows: lost
//   upgrades    arrow 1->2 paid 150 368-150 = 218
//               coin  1->2 paid 150 218-150 = 68 arrow 2->3 costs 500 > 68: by video (free) 68 coin
//               2->3 costs 500 > 68: by video (free) 68
//   settings    sound on -> off, vibration on -> off (music untouched)
//   4    Map_2  a=3: 3+4=7, squad hp 3 -> 4,        30+10x2 = 50   5+5+(11+5x2) = 31 x1.6  49 plain
//   68+50+49 = 167
//               "-3" -> 1, "+10" -> 11, steps 2, 2, 4 (+ 3 on hp 50)  (49.6 truncated)
//
//   levels won 3; map index 0 -> 1 -> 2, the loss keeps 2, the last win makes 3 = all_ and wraps to
//   0. Final record: music true, sound false, vibrate false, default_model_level 3, realy_level 0,
//   arrow_increase 3, coin_increase 3, coin 167, choice_arrow 0, skins = the skin table.
#include <gtest/gtest.h>

#include <map>

#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

/// The game's content folder with the given files (paths relative to content/) replaced by
/// files of tests/fixtures/session/. Directories on the way to a replaced file are rebuilt;
/// everything else is a link to the real entry.
void link_tree(const fs::path& real, const fs::path& out, const std::string& rel,
               const std::map<std::string, std::string>& swaps) {
  fs::create_directories(out);
  for (const auto& entry : fs::directory_iterator(real)) {
    const std::string name = entry.path().filename().string();
    const std::string path = rel.empty() ? name : rel + "/" + name;
    if (auto swap = swaps.find(path); swap != swaps.end()) {
      fs::create_symlink(kSession / swap->second, out / name);
      continue;
    }
    bool holds_swap = false;
    for (const auto& [target, file] : swaps) holds_swap |= target.rfind(path + "/", 0) == 0;
    if (holds_swap && entry.is_directory())
      link_tree(entry.path(), out / name, path, swaps);
    else
      fs::create_symlink(entry.path(), out / name);
  }
}

std::string session_content(const TempDir& dir) {
  const std::map<std::string, std::string> swaps = {
      {"levels/Map_0.json", "Map_0.json"},
      {"levels/Map_1.json", "Map_1.json"},
      {"levels/Map_2.json", "Map_2.json"},
      {"Quiverfall/Prefabs/Holder.json", "Holder.json"},
      {"ads.json", "ads.json"},
  };
  const fs::path root = dir.path() / "content";
  link_tree(fs::path(QF_SOURCE_DIR) / "content", root, "", swaps);
  for (const auto& [target, file] : swaps)
    if (!fs::is_symlink(root / target))
      throw std::runtime_error("the real content has no " + target + " to replace");
  return root.string();
}

/// The saved text of a record, in the game's key order, with the skin table as it ships.
struct Record {
  bool sound = true;
  bool vibrate = true;
  int won = 0;
  int map = 0;
  int arrow = 1;
  int coin_level = 1;
  int coins = 0;
  std::string text() const {
    auto b = [](bool v) { return v ? "true" : "false"; };
    return std::string("{\"music_state\":true,\"sound_state\":") + b(sound) +
           ",\"vibrate_state\":" + b(vibrate) + ",\"default_model_level\":" + std::to_string(won) +
           ",\"realy_level\":" + std::to_string(map) +
           ",\"arrow_increase\":" + std::to_string(arrow) +
           ",\"coin_increase\":" + std::to_string(coin_level) +
           ",\"coin\":" + std::to_string(coins) +
           ",\"choice_arrow\":0,\"skins\":" + skins_text_from_table() + "}";
  }
};

struct Session {
  TempDir dir;
  std::string content = session_content(dir);
  std::string data = dir.str("data");
  std::string db = data + "/prefs.sqlite";

  /// Plays the script to its end, or only its first `frames` frames (1/60 s each).
  ProgramRun play(std::optional<long long> frames = std::nullopt) const {
    std::vector<std::string> args = {"--headless",
                                     "--content",
                                     content,
                                     "--data-dir",
                                     data,
                                     "--script",
                                     (kSession / "session.txt").string()};
    if (frames) args.insert(args.end(), {"--frames", std::to_string(*frames)});
    return run_program(args);
  }
  std::string saved() const { return stored_text(db, kRecordKey).value_or("<no record>"); }
};

std::vector<nlohmann::json> run_ends(const ProgramRun& run) {
  std::vector<nlohmann::json> ends;
  for (const std::string& line : run.out_lines()) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_discarded() && j.is_object() && j.value("event", "") == "run_end") ends.push_back(j);
  }
  return ends;
}

TEST(Session, FourRunsUpgradesAndSettingsLeaveThePredictedRecord) {
  const Session s;
  const ProgramRun run = s.play();
  ASSERT_FALSE(run.timed_out) << run.err;
  ASSERT_EQ(run.exit_code, 0) << run.err;

  // arrows: every run ends with the swarm empty (a win on the podium takes the last arrow).
  const std::vector<nlohmann::json> expected = {
      {{"event", "run_end"},
       {"map", 0},
       {"level", 1},
       {"result", "won"},
       {"arrows", 0},
       {"multiplier", 1.4},
       {"pot", 37},
       {"reward", 51}},
      {{"event", "run_end"},
       {"map", 1},
       {"level", 2},
       {"result", "won"},
       {"arrows", 0},
       {"multiplier", 1.8},
       {"pot", 47},
       {"reward", 84}},
      {{"event", "run_end"},
       {"map", 2},
       {"level", 3},
       {"result", "lost"},
       {"arrows", 0},
       {"multiplier", 0.0},
       {"pot", 0},
       {"reward", 0}},
      {{"event", "run_end"},
       {"map", 2},
       {"level", 3},
       {"result", "won"},
       {"arrows", 0},
       {"multiplier", 1.6},
       {"pot", 31},
       {"reward", 49}},
  };
  const std::vector<nlohmann::json> ends = run_ends(run);
  ASSERT_EQ(ends.size(), expected.size()) << run.out << run.err;
  for (size_t i = 0; i < ends.size(); ++i) EXPECT_EQ(ends[i], expected[i]) << "run " << i + 1;

  const std::string text = s.saved();
  EXPECT_EQ(record_problem(text, 12), "");
  Record last;
  last.sound = false;
  last.vibrate = false;
  last.won = 3;
  last.map = 0;
  last.arrow = 3;
  last.coin_level = 3;
  last.coins = 167;
  EXPECT_EQ(text, last.text());
}

// The record is saved at the moments the rules name, not at the end: the same script cut off
// after N frames (the program stops there, saving nothing on its way out) leaves each
// intermediate record. Times are game seconds of tests/fixtures/session/session.txt.
TEST(Session, EachStepIsSavedWhenItHappens) {
  struct Cut {
    double at;
    const char* what;
    Record record;
  };
  const std::vector<Cut> cuts = {
      // run 1 claimed plainly at 11.3 s: 25 for the squad + 51.
      {12.5, "after the plain claim", {true, true, 1, 1, 1, 1, 76}},
      // run 2 ended ~21.7 s: the level is advanced and saved at once, the 84 not yet claimed.
      {23.0, "success screen open, unclaimed", {true, true, 2, 2, 1, 1, 86}},
      // video claim tapped at 24.05 s: the break pays ~5 s later.
      {27.0, "during the claim's ad break", {true, true, 2, 2, 1, 1, 86}},
      {31.0, "after the video paid 3 x 84", {true, true, 2, 2, 1, 1, 338}},
      // run 3 lost at ~34.1 s: only the felled squad's 30 counts; the level does not move.
      {34.6, "failure screen", {true, true, 2, 2, 1, 1, 368}},
      // both paid upgrades (37.2 s, 37.6 s) done, the arrow video (38.0 s) still counting down.
      {39.8, "two paid upgrades, a break running", {true, true, 2, 2, 2, 2, 68}},
      {49.1, "both video upgrades paid", {true, true, 2, 2, 3, 3, 68}},
      {51.7, "settings toggled and closed", {false, false, 2, 2, 3, 3, 68}},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(std::string(cut.what) + " (" + std::to_string(cut.at) + " s)");
    const Session s;
    const ProgramRun run = s.play(static_cast<long long>(cut.at * 60.0));
    ASSERT_FALSE(run.timed_out) << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(s.saved(), cut.record.text());
  }
}

}  // namespace
