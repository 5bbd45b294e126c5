// Maps built from their short descriptions: what a description makes, what a bad one is told,
// and the walking squad that a description can hold.
#include "level/maps/map_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "level/enemies/base_enemy.h"
#include "level/map_helper.h"
#include "level/path_defind.h"
#include "level/portals/base_portal.h"
#include "platform/core/engine.h"
#include "support/game_fixture.h"

namespace {

using KestrelQuiverfall::build_map_template;
using nlohmann::json;

/// A short straight map: a sweeping pair, a squad beside a gate, a squad across the road and a
/// squad walking from lane to lane.
json description() {
  // Four corners go with pieces adding up to 2, two fewer than the corners. The tests below count
  // on these events, so changing one changes the expected gates, squads and messages.
  return json::parse(R"({
    "map": 7, "theme": "Frost", "margin": 5,
    "track": [[0, -4], [0, 30], [0, 60], [0, 120]], "pieces": [1, 1],
    "events": [[20, "+10|X2 ~2.5"], [40, "S5|/2"], [60, "G12"], [80, "S3 ~2.0"]],
    "podium": {"hp": 2, "grow": 1, "coin": 3, "spacing": 4.0},
    "scenery": {"near": [["Bush", 2], ["Rock", 1]], "far": [["TreePine", 1]]}})");
}

// Gives the first child with that name, or null if there is none. The pointer leads into entry, so
// it holds only while entry lives unchanged; at throws if entry has no children.
const json* child(const json& entry, const std::string& name) {
  for (const json& c : entry.at("children"))
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

TEST(MapBuilder, ADescriptionMakesTheWholeMapTheSameEveryTime) {
  json full, again;
  std::string error;
  ASSERT_TRUE(build_map_template(description(), full, error)) << error;
  ASSERT_TRUE(build_map_template(description(), again, error)) << error;
  EXPECT_EQ(full, again) << "the scenery is seeded by the map, not by the clock";
  EXPECT_EQ(full["name"], "Map_7");
  // "+10|X2" gives two gates and the "/2" beside S5 gives the third.
  ASSERT_EQ(child(full, "Gates")->at("children").size(), 3u);  // the pair and the gate by a squad
  EXPECT_EQ(child(full, "Gates")->at("children")[0]["template"],
            "Quiverfall/Prefabs/gate/IncreasePortalDynamic");
  // S5, G12 and S3 make one squad each.
  EXPECT_EQ(child(full, "Enemies")->at("children").size(), 3u);
  EXPECT_EQ(child(full, "Podiums")->at("children").size(), 21u);
  EXPECT_FALSE(child(full, "Scenery")->at("children").empty());
  // The longer staircase puts the destination past its top step.
  const json& top = child(full, "Podiums")->at("children")[20];
  // Steps stand 4.0 apart starting at 1.0, so the last, at index 20, is at 1 + 80 = 81.
  EXPECT_DOUBLE_EQ(top["transform"]["position"][2].get<double>(), 1.0 + 4.0 * 20);
}

TEST(MapBuilder, TheGameLoadsABuiltMapWithItsTrackAndAWalkingSquad) {
  qf_test::GameFixture game;
  std::string error;
  // Map 3 of the shipped table: a description under content/levels.
  engine::GameObject* shipped =
      game.engine().templates().instantiate("Quiverfall/Prefabs/map/Map_3", nullptr, &error);
  ASSERT_TRUE(shipped) << error;
  auto* helper = shipped->get_component<KestrelQuiverfall::MapHelper>();
  ASSERT_TRUE(helper && helper->path);
  EXPECT_FALSE(helper->path->path.empty());
  // Removed at once, so the shipped map is not still in the world when the second one is built;
  // helper must not be used after this.
  game.engine().world().destroy_immediate(*shipped);

  json full;
  ASSERT_TRUE(build_map_template(description(), full, error)) << error;
  engine::GameObject* map =
      game.engine().templates().instantiate_entry(full, "Map_7", nullptr, &error);
  ASSERT_TRUE(map) << error;
  // The third squad comes from "S3 ~2.0", the only squad event with a walking time.
  engine::Transform* walker = map->transform().find("Enemies/Squad (3)");
  ASSERT_TRUE(walker);
  // One frame runs before the first reading, so least and most start from a position in play.
  game.frame();
  const float first = walker->position().x;
  float least = first, most = first;
  // Both extremes are kept across all 360 frames, because the position at the end alone would not
  // show how far the squad went.
  for (int i = 0; i < 6 * 60; ++i) {  // three walks each way
    game.frame();
    least = std::min(least, walker->position().x);
    most = std::max(most, walker->position().x);
  }
  EXPECT_NEAR(least, -1.5f, 0.05f) << "it reaches the left lane";
  EXPECT_NEAR(most, 1.5f, 0.05f) << "and the right one";
}

TEST(MapBuilder, ABadDescriptionIsRefusedNamingWhatIsWrong) {
  // Each case makes one change to a good description and gives a part of the message expected. The
  // lambdas capture nothing, which lets them convert to plain function pointers.
  struct Case {
    const char* what;
    void (*spoil)(json&);
    const char* says;
  } cases[] = {
      {"no track", [](json& d) { d.erase("track"); }, "map 7: \"track\" needs 3 to 200 corners"},
      {"a corner far off",
       [](json& d) {
         d["track"][1] = {500, 10};
       },
       "map 7 corner x"},
      {"pieces that do not add up", [](json& d) { d["pieces"] = {1}; }, "must add up to 2"},
      {"a road of minutes",
       [](json& d) {
         d["track"] = json::array();
         // The corners swing between -190 and 190 while moving 50 forward, about 383 a step, so 39
         // steps come to nearly 15000, far over the limit.
         for (int k = 0; k < 40; ++k) d["track"].push_back({k % 2 ? 190 : -190, k * 50});
         // 19 + 19 = 38 fits the 40 corners, so the piece count is not what gets refused.
         d["pieces"] = {19, 19};
       },
       "more than 4000"},
      {"an unknown sign", [](json& d) { d["events"][1][1] = "S5|%2"; }, "map 7 event 1: '%2'"},
      {"a divide by one", [](json& d) { d["events"][1][1] = "S5|/1"; }, "event 1 /1"},
      {"a squad that sweeps in a pair", [](json& d) { d["events"][1][1] = "S5|/2 ~2"; },
       "only gates sweep"},
      {"a lone gate", [](json& d) { d["events"][2][1] = "+5"; }, "a gate stands in a pair"},
      {"a bad sweep time", [](json& d) { d["events"][0][1] = "+10|X2 ~fast"; },
       "needs a sweep time"},
      {"a squad too strong", [](json& d) { d["events"][2][1] = "G2001"; }, "from 1 to 2000"},
      {"a distance not a number", [](json& d) { d["events"][2][0] = "far"; }, "distance"},
      {"podium coin 0", [](json& d) { d["podium"]["coin"] = 0; }, "map 7 podium coin"},
      {"podium spacing too short", [](json& d) { d["podium"]["spacing"] = 1.0; }, "podium spacing"},
      {"an unknown scenery model", [](json& d) { d["scenery"]["near"][0][0] = "Cactus"; },
       "scenery near"},
      {"no object", [](json& d) { d = json::array(); }, "must be a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh description for each case keeps one fault from hiding behind another.
    json d = description(), full;
    c.spoil(d);
    std::string error;
    EXPECT_FALSE(build_map_template(d, full, error));
    // Only a part of the message has to match, so the wording around it can change; the full text
    // is printed on failure.
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
