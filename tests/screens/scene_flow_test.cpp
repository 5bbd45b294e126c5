#include <gtest/gtest.h>

#include "data/holder.h"
#include "level/game_pool_controller.h"
#include "level/map_helper.h"
#include "platform/pool/pool.h"
#include "platform/ui/ui.h"
#include "run/game_controller.h"
#include "run/level_shelf.h"
#include "screens/game_ui_controller.h"
#include "support/game_fixture.h"

namespace qf_test {
namespace {

// The real scenes: the start screen's button leads to the game scene, whose main screen starts a
// run.
TEST(SceneFlow, StartButtonLoadsTheGameAndATapStartsARun) {
  GameFixture game;
  std::string error;
  ASSERT_TRUE(game.engine().scenes().load_now("Start", &error)) << error;
  game.frame();
  auto tap_at = [&](float x_canvas, float y_canvas) {
    game.pointer.down(x_canvas, 1920.0f - y_canvas);
    game.frame();
    game.pointer.up();
    game.frame();
  };
  tap_at(540, 960 - 400);  // the PLAY button
  game.frames(2);
  ASSERT_EQ(game.engine().scenes().active(), "QuiverfallGame");
  auto* ui = KestrelQuiverfall::GameUIController::instance;
  ASSERT_NE(ui, nullptr);
  auto* gc = KestrelQuiverfall::GameController::instance;
  ASSERT_NE(gc, nullptr);
  EXPECT_TRUE(ui->can_start_game);
  EXPECT_EQ(ui->level_text->text, "1");

  game.pointer.down(540, 300);  // anywhere on the main touch area
  game.frame();
  game.pointer.up();
  EXPECT_FALSE(ui->can_start_game);
  game.run_for(1.0);
  EXPECT_TRUE(gc->is_gaming);
}

// While the start screen stands, the level PLAY leads to is built out of sight and the arrow pool
// gets the swarm's arrows: the game scene's first frame puts that very level in place and builds
// no arrow.
TEST(SceneFlow, TheStartScreenBuildsTheLevelThatTheGameSceneShows) {
  GameFixture game;
  std::string error;
  ASSERT_TRUE(game.engine().scenes().load_now("Start", &error)) << error;
  KestrelQuiverfall::PlayerData& record = KestrelQuiverfall::Holder::instance->player_data;
  record.realy_level = 1;
  record.arrow_increase = 5;
  game.frames(2);
  KestrelQuiverfall::LevelShelf& shelf = KestrelQuiverfall::LevelShelf::of(game.engine().world());
  // Its text in one frame, its objects a few a frame over the next ones.
  for (int i = 0; i < 600 && shelf.prepared_level() != 1; ++i) game.frame();
  ASSERT_EQ(shelf.prepared_level(), 1);
  ASSERT_NE(shelf.prepared_map(), nullptr);
  EXPECT_FALSE(shelf.prepared_map()->game_object().active_in_hierarchy()) << "out of sight";
  const engine::ObjectHandle built = engine::handle_of(shelf.prepared_map()->game_object());
  auto* pool = KestrelQuiverfall::GamePoolController::Instance();
  ASSERT_NE(pool, nullptr);
  const std::string& arrow = pool->item_for_skin(record.choice_arrow);
  // A few arrows a frame, once the level's text is dropped and its music made (a frame each): the
  // screen stands until the pool has what the level's run can take.
  size_t pooled = game.engine().pools().total_count(pool->pool_name, arrow);
  for (int i = 0; i < 600; ++i) {
    game.frame();
    const size_t now = game.engine().pools().total_count(pool->pool_name, arrow);
    if (now == pooled && now > 0) break;
    pooled = now;
  }
  EXPECT_GE(pooled, 5u) << "room for the swarm the run starts with";

  game.engine().scenes().load("QuiverfallGame");  // as PLAY does, at the end of a frame
  game.frames(2);
  auto* gc = KestrelQuiverfall::GameController::instance;
  ASSERT_NE(gc, nullptr);
  ASSERT_TRUE(gc->map_helper);
  ASSERT_TRUE(built.alive()) << "the scene load kept the level built for it";
  EXPECT_EQ(&gc->map_helper->game_object(), built.get());
  EXPECT_TRUE(gc->map_helper->game_object().active_in_hierarchy());
  EXPECT_EQ(gc->prepared_level(), -1);
  EXPECT_EQ(game.engine().pools().total_count(pool->pool_name, arrow), pooled)
      << "the swarm took its arrows from the pool";
}

}  // namespace
}  // namespace qf_test
