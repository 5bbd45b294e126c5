#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "run/game_controller.h"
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

}  // namespace
}  // namespace qf_test
