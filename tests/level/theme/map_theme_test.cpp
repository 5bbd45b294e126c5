// Map themes: the table is read strictly, and each map load sets the whole look (road, gates,
// scenery, sky and ground), so a map never keeps the look of the one before it.
#include <gtest/gtest.h>

#include "level/map_helper.h"
#include "level/map_theme.h"
#include "level/portals/base_portal.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/scene/mesh_renderer.h"
#include "support/game_fixture.h"

namespace {

using KestrelQuiverfall::BasePortal;
using KestrelQuiverfall::MapTheme;
using KestrelQuiverfall::Theme;

// One complete, valid row that the flawed cases are cut from. The cases search it for exact pieces
// of text, spaces included, so a change here must be made there too. It leaves out swarm_shadow,
// swarm_outline and music and still reads, so those are optional.
const char* kRow =
    R"({"name": "T", "road": [0.1, 0.2, 0.3], "edge": [1, 1, 1], "ground": [0, 1, 0],
        "sky_top": [0, 0, 1], "sky_bottom": [0.5, 0.5, 1], "horizon": [1, 1, 1], "scenery": [1, 1, 1],
        "gates": {"Increase": [0, 0, 1], "Reduce": [1, 0, 0], "Multiply": [0, 1, 0], "Division": [1, 1, 0]}})";

TEST(MapThemeTable, AGoodRowReadsAndEveryFlawIsNamed) {
  std::vector<Theme> themes;
  std::string error;
  ASSERT_TRUE(MapTheme::parse_table(std::string(R"({"themes": [)") + kRow + "]}", themes, error))
      << error;
  ASSERT_EQ(themes.size(), 1u);
  // Colours are written as three numbers, and the reader adds an alpha of 1.
  EXPECT_EQ(themes[0].road, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_EQ(themes[0].gates.at("Division"), glm::vec4(1, 1, 0, 1));

  const std::string row = kRow;
  // Wraps the row in a table after replacing the first match of `from`. The piece must exist:
  // replace() throws when find() returns npos.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string r = row;
    r.replace(r.find(from), from.size(), to);
    return std::string(R"({"themes": [)") + r + "]}";
  };
  // Each text has one flaw, and `says` is a part of the message that must point to it. Renaming
  // Division to Divide, for example, must be reported by the name of the gate type that is now
  // missing.
  struct Case {
    std::string text, says;
  } cases[] = {
      {"not json", "not valid JSON"},
      {R"({"themes": []})", "non-empty"},
      {with(R"("road": [0.1, 0.2, 0.3])", R"("road": [0.1, 0.2])"), "\"road\""},
      {with(R"("ground": [0, 1, 0])", R"("ground": [0, 2, 0])"), "from 0 to 1"},
      {with(R"("Division": [1, 1, 0])", R"("Divide": [1, 1, 0])"), "Division"},
      {with(R"("name": "T", )", ""), "name"},
      {with(R"("name": "T", )", R"("name": "T", "swarm_shadow": 2, )"), "swarm_shadow"},
      {with(R"("name": "T", )", R"("name": "T", "swarm_outline": -1, )"), "swarm_outline"},
      {with(R"("name": "T", )", R"("name": "T", "music": 3, )"), "music"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Theme> out;
    std::string e;
    EXPECT_FALSE(MapTheme::parse_table(c.text, out, e));
    EXPECT_NE(e.find(c.says), std::string::npos) << e;
  }
}

/// The tint of the first gate of each type under the map root, by type.
glm::vec4 gate_tint(engine::GameObject& map, int type) {
  // Types are compared as numbers; the calls below use 0 for Increase and 2 for Multiply.
  for (BasePortal* gate : map.get_components_in_children<BasePortal>(true))
    if (static_cast<int>(gate->type) == type)
      return gate->son->game_object().get_component_in_children<engine::MeshRenderer>(true)->tint;
  // Reached only when no gate matched. The failure is recorded and a default colour returned, so
  // the caller's own comparison still runs.
  ADD_FAILURE() << "no gate of type " << type;
  return {};
}

TEST(MapTheme, EachMapLoadSetsItsThemesLookAndTheDefaultComesBack) {
  qf_test::GameFixture game;
  engine::Engine& eng = game.engine();
  std::string error;
  // The camera is part of this rig and not of any map, so the same one lives through both map
  // loads below.
  ASSERT_TRUE(eng.templates().instantiate("Quiverfall/Prefabs/camera/CameraRig", nullptr, &error))
      << error;
  // An empty name picks the first theme of the table; any other name is looked up.
  std::optional<Theme> meadow = MapTheme::load(eng, MapTheme::kDefaultTable, "", error);
  std::optional<Theme> frost = MapTheme::load(eng, MapTheme::kDefaultTable, "Frost", error);
  ASSERT_TRUE(meadow && frost) << error;
  // If the two looks were equal, the checks below could not tell a fresh look from one left over.
  ASSERT_NE(meadow->sky_top, frost->sky_top);

  // The disc under the swarm, which lives outside the maps.
  auto& shadow = eng.world().create_object("Shadow").add_component<engine::MeshRenderer>();
  // Besides the object's name, this model name is all that is set here to mark it as the swarm's
  // shadow; its alpha must then come from the theme.
  shadow.model = "BlobShadow";
  EXPECT_GT(frost->swarm_shadow, meadow->swarm_shadow) << "darker on snow than on grass";
  EXPECT_GT(frost->swarm_outline, meadow->swarm_outline) << "stronger edges on snow";

  // Map_10 names Frost; Map_0 the table's first.
  engine::GameObject* map =
      eng.templates().instantiate("Quiverfall/Prefabs/map/Map_10", nullptr, &error);
  ASSERT_TRUE(map) << error;
  // The look is read after one frame, once the new map has had its start.
  game.frame();
  auto* camera = eng.world().find_first<engine::Camera>();
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->sky_top, frost->sky_top);
  EXPECT_EQ(camera->ground_color, frost->ground);
  EXPECT_EQ(map->get_component<engine::RibbonRenderer>()->color, frost->road);
  EXPECT_EQ(gate_tint(*map, 0), frost->gates.at("Increase"));
  EXPECT_EQ(shadow.tint.a, frost->swarm_shadow);
  EXPECT_EQ(camera->outline, frost->swarm_outline);

  // Removes the old map at once, so it is gone before the next one is built. The camera and the
  // shadow stay behind with Frost's values, which the second load must replace.
  eng.world().destroy_immediate(*map);
  map = eng.templates().instantiate("Quiverfall/Prefabs/map/Map_0", nullptr, &error);
  ASSERT_TRUE(map) << error;
  game.frame();
  EXPECT_EQ(camera->sky_top, meadow->sky_top);
  // Fog takes the horizon colour of the theme, so distant scenery fades into the skyline.
  EXPECT_EQ(camera->fog_color, meadow->horizon);
  EXPECT_EQ(map->get_component<engine::RibbonRenderer>()->color, meadow->road);
  // A different gate type than for the first map, so more than one entry of the gates table is
  // seen to reach its gates.
  EXPECT_EQ(gate_tint(*map, 2), meadow->gates.at("Multiply"));
  EXPECT_EQ(shadow.tint.a, meadow->swarm_shadow);
  EXPECT_EQ(camera->outline, meadow->swarm_outline);
}

// Both failures return an empty result and explain themselves through `error`: a name that the
// table lacks is quoted back, while a table that cannot be opened is reported as such.
TEST(MapTheme, AnUnknownThemeIsNamedAndLoadsNothing) {
  qf_test::GameFixture game;
  std::string error;
  EXPECT_FALSE(MapTheme::load(game.engine(), MapTheme::kDefaultTable, "Lava", error));
  EXPECT_NE(error.find("no theme \"Lava\""), std::string::npos) << error;
  EXPECT_FALSE(MapTheme::load(game.engine(), "data/none.json", "", error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
