// The hidden about panel: nine quick taps open it on the topmost canvas, showing the kit's
// version; it closes on a tap only after its first second.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "services/about/about_co.h"
#include "services/about/touch_co.h"
#include "services/ads/iron_manager.h"
#include "support/game_fixture.h"

namespace qf_test {
namespace {

struct AboutScene {
  AboutScene() {
    engine::World& w = game.engine().world();
    engine::GameObject& low = w.create_object("LowCanvas");
    low.add_component<engine::Canvas>().sorting_layer = 0;
    engine::GameObject& high = w.create_object("HighCanvas");
    top = &high.add_component<engine::Canvas>();
    top->sorting_layer = 2;
    engine::GameObject& hidden = w.create_object("HiddenCanvas");  // higher, but inactive
    hidden.add_component<engine::Canvas>().sorting_layer = 5;
    hidden.set_active(false);
    engine::GameObject& touch = w.create_object("AboutTouch");
    touch.transform().set_parent(&low.transform(), false);
    touch.add_component<engine::UiRectTransform>();
    image = &touch.add_component<engine::UiImage>();
    button = &touch.add_component<engine::UiButton>();
    touch.add_component<TouchCo>();
    game.run_for(1.0);
  }
  /// Taps with the given gaps (seconds of game time) between them.
  void taps(int count, double gap, int long_gap_after = -1, double long_gap = 0.0) {
    for (int i = 0; i < count; ++i) {
      button->click();
      game.run_for(i == long_gap_after ? long_gap : gap);
    }
  }
  int panels() { return static_cast<int>(game.engine().world().find_all<AboutCo>().size()); }

  GameFixture game;
  engine::Canvas* top = nullptr;
  engine::UiImage* image = nullptr;
  engine::UiButton* button = nullptr;
};

TEST(AboutPanel, TapPatternOpensThePanelOnlyForNineQuickTaps) {
  struct Case {
    const char* name;
    int taps;
    int long_gap_after;
    int panels;
  } cases[] = {
      {"nine taps 0.4 s apart", 9, -1, 1},
      {"eight taps", 8, -1, 0},
      {"one 0.6 s gap", 9, 3, 0},
      {"tenth quick tap", 10, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AboutScene scene;
    EXPECT_EQ(scene.image->color.a, 0.0f);  // invisible, yet it takes taps
    scene.taps(c.taps, 0.4, c.long_gap_after, 0.6);
    scene.game.frames(2);
    EXPECT_EQ(scene.panels(), c.panels);
  }
}

TEST(AboutPanel, OpensOnTheTopCanvasShowsTheVersionAndClosesAfterItsFirstSecond) {
  AboutScene scene;
  scene.taps(9, 0.1);
  scene.game.frames(2);
  auto panels = scene.game.engine().world().find_all<AboutCo>();
  ASSERT_EQ(panels.size(), 1u);
  AboutCo* panel = panels[0];
  EXPECT_EQ(panel->transform().parent(), &scene.top->transform());
  ASSERT_TRUE(panel->_verText);
  EXPECT_EQ(panel->_verText->text, IronManager::Instance(scene.game.engine())->sdkVer);

  auto* close = panel->get_component<engine::UiButton>();
  ASSERT_NE(close, nullptr);
  close->click();  // during its first second: nothing
  scene.game.frames(2);
  EXPECT_EQ(scene.panels(), 1);
  scene.game.run_for(1.1);
  close->click();
  scene.game.frames(2);
  EXPECT_EQ(scene.panels(), 0);

  // After a pause, nine more quick taps open another one.
  scene.game.run_for(0.7);
  scene.taps(9, 0.1);
  scene.game.frames(2);
  EXPECT_EQ(scene.panels(), 1);
}

}  // namespace
}  // namespace qf_test
