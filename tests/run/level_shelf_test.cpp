// The next level built a few objects a frame while a still screen stands: the same level a build in
// one go makes, and nothing of it runs, shows or is found before the shelf hands it over.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "level/enemies/base_enemy.h"
#include "level/map_helper.h"
#include "level/path_defind.h"
#include "level/podium/podium.h"
#include "level/portals/base_portal.h"
#include "level/road_helper.h"
#include "platform/anim/animator.h"
#include "platform/core/templates.h"
#include "platform/physics/physics.h"
#include "platform/scene/mesh_renderer.h"
#include "run/level_shelf.h"
#include "run/run_fixture.h"
#include "support/tree_description.h"

namespace qf_test {
namespace {

using KestrelQuiverfall::BaseEnemy;
using KestrelQuiverfall::BasePortal;
using KestrelQuiverfall::MapHelper;

/// What the level's own components hold: references as paths below the level's root.
std::string level_values(const engine::GameObject& root, const engine::Component& c) {
  auto at = [&](const auto& ref) { return path_below(root, ref ? &ref->game_object() : nullptr); };
  if (const auto* squad = dynamic_cast<const BaseEnemy*>(&c)) {
    std::string text =
        "hp " + std::to_string(squad->hp) + " coins " + std::to_string(squad->default_coin) + "+" +
        std::to_string(squad->increase_zoom) + " podium " + at(squad->podium) + " checker " +
        at(squad->my_checker) + " player " + at(squad->player) + " stuck at";
    for (const auto& t : squad->arrow_location) text += " " + at(t);
    return text;
  }
  if (const auto* gate = dynamic_cast<const BasePortal*>(&c))
    return "type " + std::to_string(static_cast<int>(gate->type)) + " x" +
           std::to_string(gate->magnification) + " sweep " + std::to_string(gate->full_offset) +
           "/" + std::to_string(gate->time) + " son " + at(gate->son) + " tips " + at(gate->tips) +
           " partner " + at(gate->partner);
  if (const auto* map = dynamic_cast<const MapHelper*>(&c)) {
    std::string text = "end " + at(map->end_target) + " destination " + at(map->destination) +
                       " path " + at(map->path) + " roads";
    for (const auto& r : map->path_list) text += " " + at(r);
    return text;
  }
  return "";
}

std::vector<std::string> described_level(const engine::GameObject& root) {
  return describe_tree(root, [&](const engine::Component& c) { return level_values(root, c); });
}

// Real maps (the largest swarm's among them), built in one go and a few objects a step with
// frames between: the same objects in the same order, with the same values and references.
TEST(SteppedLevel, ALevelBuiltInStepsIsTheLevelBuiltInOneGo) {
  GameFixture game;
  engine::Engine& e = game.engine();
  engine::GameObject& stage = e.world().create_object("Stage");
  stage.set_active(false);  // neither wakes: what an awake changes is not what is compared
  for (std::int32_t level : {1, 2, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    MapHelper* whole = KestrelQuiverfall::build_level(e, level, &stage.transform());
    ASSERT_NE(whole, nullptr);
    const std::vector<std::string> expected = described_level(whole->game_object());
    ASSERT_GT(expected.size(), 200u) << "a real level";
    e.world().destroy_immediate(whole->game_object());

    std::unique_ptr<engine::TemplateBuild> build =
        e.templates().start_build(KestrelQuiverfall::level_resource(level), &stage.transform());
    int steps = 0;
    while (build->step(37) == engine::TemplateBuild::State::Building) {
      ++steps;
      game.frame();
    }
    ASSERT_EQ(build->state(), engine::TemplateBuild::State::Done) << build->error();
    EXPECT_GE(steps, static_cast<int>(expected.size() / 37)) << "it was built in steps";
    ASSERT_NE(build->root(), nullptr);
    EXPECT_EQ(described_level(*build->root()), expected);
    e.world().destroy_immediate(*build->root());
    e.templates().unload(KestrelQuiverfall::level_resource(level));
  }
}

// While the shelf builds a level over several frames, nothing of it has woken, none of its squads,
// gates or maps is found by the game's searches, and nothing of it is active; taken, it wakes.
TEST(SteppedLevel, NothingOfAHalfBuiltLevelRunsOrShows) {
  RunFixture game;
  game.boot();
  KestrelQuiverfall::LevelShelf& shelf = KestrelQuiverfall::LevelShelf::of(game.engine().world());
  shelf.prepare(2, 10);
  int half_built_frames = 0;
  for (int i = 0; i < 600 && shelf.prepared_level() != 2; ++i) {
    game.frame();
    engine::Transform* kept = shelf.transform().find("PreparedLevel");
    if (!kept || kept->children().empty() || shelf.prepared_level() == 2) continue;
    ++half_built_frames;
    EXPECT_EQ(shelf.prepared_map(), nullptr);
    EXPECT_TRUE(game.engine().world().find_all<BaseEnemy>().empty());
    EXPECT_TRUE(game.engine().world().find_all<BasePortal>().empty());
    EXPECT_TRUE(game.engine().world().find_all<MapHelper>().empty());
    std::vector<std::string> woken;
    std::function<void(engine::GameObject&)> walk = [&](engine::GameObject& o) {
      if (o.active_in_hierarchy()) woken.push_back(o.name() + " active");
      for (const auto& c : o.components())
        if (c->awoken()) woken.push_back(o.name() + " awoken");
      for (engine::Transform* child : o.transform().children()) walk(child->game_object());
    };
    for (engine::Transform* child : kept->children()) walk(child->game_object());
    EXPECT_TRUE(woken.empty()) << woken.front();
  }
  ASSERT_EQ(shelf.prepared_level(), 2);
  EXPECT_GE(half_built_frames, 3) << "the level's objects were built over several frames";

  MapHelper* map = shelf.take(2);
  ASSERT_NE(map, nullptr);
  game.frame();
  EXPECT_TRUE(map->game_object().active_in_hierarchy());
  EXPECT_TRUE(map->awoken());
  EXPECT_FALSE(game.engine().world().find_all<BaseEnemy>().empty());
  EXPECT_EQ(game.engine().world().find_first<MapHelper>(), map);
}

// A level asked for while another is still being built replaces it: the half-built one goes
// whole, nothing of it ever woke, and the shelf ends with the one asked for last.
TEST(SteppedLevel, ALevelAskedForMidBuildReplacesTheHalfBuiltOne) {
  RunFixture game;
  game.boot();
  KestrelQuiverfall::LevelShelf& shelf = KestrelQuiverfall::LevelShelf::of(game.engine().world());
  shelf.prepare(2, 10);
  engine::Transform* kept = nullptr;
  for (int i = 0; i < 600 && !(kept && !kept->children().empty()); ++i) {
    game.frame();
    kept = shelf.transform().find("PreparedLevel");
  }
  ASSERT_TRUE(kept && kept->children().size() == 1u);
  ASSERT_EQ(shelf.prepared_level(), -1) << "still being built";
  const engine::ObjectHandle half_built =
      engine::handle_of(kept->children().front()->game_object());
  std::vector<engine::ObjectHandle> made;
  std::function<void(engine::GameObject&)> gather = [&](engine::GameObject& o) {
    made.push_back(engine::handle_of(o));
    for (engine::Transform* child : o.transform().children()) gather(child->game_object());
  };
  gather(*half_built.get());
  ASSERT_GT(made.size(), 50u);

  shelf.prepare(1, 10);
  for (int i = 0; i < 600 && shelf.prepared_level() != 1; ++i) game.frame();
  ASSERT_EQ(shelf.prepared_level(), 1);
  game.frame();
  EXPECT_FALSE(half_built.alive());
  ASSERT_EQ(kept->children().size(), 1u) << "only the level asked for last";
  EXPECT_EQ(kept->children().front()->game_object().name(), "Map_1");
  std::size_t left = 0;
  for (const engine::ObjectHandle& h : made) left += h.alive();
  EXPECT_EQ(left, 0u) << "of the half-built level's objects";
}

// The program may close while a level is half built: the build goes with the shelf it hangs under.
TEST(SteppedLevel, AProgramClosedMidBuildGoesCleanly) {
  auto game = std::make_unique<RunFixture>();
  game->boot();
  KestrelQuiverfall::LevelShelf& shelf = KestrelQuiverfall::LevelShelf::of(game->engine().world());
  shelf.prepare(2, 10);
  engine::Transform* kept = nullptr;
  for (int i = 0; i < 600 && !(kept && !kept->children().empty()); ++i) {
    game->frame();
    kept = shelf.transform().find("PreparedLevel");
  }
  ASSERT_TRUE(kept && !kept->children().empty());
  ASSERT_EQ(shelf.prepared_level(), -1) << "still being built";
  game.reset();
}

}  // namespace
}  // namespace qf_test
