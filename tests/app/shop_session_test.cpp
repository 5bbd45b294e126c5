// The shop played through the real program with a tap script (tests/fixtures/shop/): one level won
// on the session maps, then the shop: swipe to page 1 and back, a locked skin whose requirement is
// met, "get" and the ad break that pays, an owned skin equipped, the unlocked one equipped, close,
// and a run started. The record it leaves must hold the new skin, owned and equipped.
#include <gtest/gtest.h>

#include "tests/app/program_runner.h"

namespace {

using namespace qf_app_test;

/// The game's content with the session's short maps, pinned holder and 5 s ad break.
std::string shop_content(const TempDir& dir) {
  const fs::path real = fs::path(QF_SOURCE_DIR) / "content";
  const fs::path root = dir.path() / "content";
  fs::create_directories(root / "Quiverfall" / "Prefabs" / "map");
  for (const auto& e : fs::directory_iterator(real))
    if (e.path().filename() != "Quiverfall" && e.path().filename() != "ads.json" &&
        e.path().filename() != "levels")
      fs::create_symlink(e.path(), root / e.path().filename());
  fs::create_symlink(kSession / "ads.json", root / "ads.json");
  for (const auto& e : fs::directory_iterator(real / "Quiverfall"))
    if (e.path().filename() != "Prefabs")
      fs::create_symlink(e.path(), root / "Quiverfall" / e.path().filename());
  for (const auto& e : fs::directory_iterator(real / "Quiverfall" / "Prefabs")) {
    const std::string name = e.path().filename().string();
    if (name != "Holder.json") fs::create_symlink(e.path(), root / "Quiverfall" / "Prefabs" / name);
  }
  fs::create_symlink(kSession / "Holder.json", root / "Quiverfall" / "Prefabs" / "Holder.json");
  fs::create_directories(root / "levels");
  for (const char* map : {"Map_0.json", "Map_1.json", "Map_2.json"})
    fs::create_symlink(kSession / map, root / "levels" / map);
  return root.string();
}

TEST(ShopSession, SwipeUnlockByVideoEquipAndRunLeaveTheNewSkinInTheRecord) {
  const TempDir dir;
  const std::string content = shop_content(dir);
  const std::string data = dir.str("data");
  const ProgramRun run = run_program(
      {"--headless", "--verbose", "--content", content, "--data-dir", data, "--script",
       (fs::path(QF_SOURCE_DIR) / "tests" / "fixtures" / "shop" / "shop_session.txt").string()});
  ASSERT_FALSE(run.timed_out) << run.err;
  ASSERT_EQ(run.exit_code, 0) << run.err;

  // The drags turned the pages, and the taps equipped skin 0, then the unlocked 1, then 0 and 1.
  std::vector<std::string> shop_lines;
  std::istringstream err(run.err);
  for (std::string line; std::getline(err, line);)
    if (line.find("shop: page") != std::string::npos || line.find("equipped") != std::string::npos)
      shop_lines.push_back(line.substr(line.find("shop:")));
  const std::vector<std::string> expected = {"shop: page 1", "shop: page 0",
                                             "shop: skin 1 equipped", "shop: skin 0 equipped",
                                             "shop: skin 1 equipped"};
  EXPECT_EQ(shop_lines, expected) << run.err;

  // Two runs: the won one before the shop, and the one started after it closed.
  std::vector<nlohmann::json> ends;
  for (const std::string& line : run.out_lines()) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_discarded() && j.is_object() && j.value("event", "") == "run_end") ends.push_back(j);
  }
  ASSERT_EQ(ends.size(), 2u) << run.out << run.err;
  EXPECT_EQ(ends[0]["result"], "won");
  EXPECT_EQ(ends[1]["map"], 1);

  const std::string text = stored_text(data + "/prefs.sqlite", kRecordKey).value_or("<none>");
  EXPECT_EQ(record_problem(text, 12), "");
  const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(record.is_object()) << text;
  EXPECT_EQ(record["choice_arrow"], 1);
  EXPECT_EQ(record["skins"][1]["unlock"], true);
  for (int k = 2; k < 12; ++k) EXPECT_EQ(record["skins"][k]["unlock"], false) << k;
}

}  // namespace
