// The main screen on the shapes players hold: tall phones, a very tall one and a 3:4 tablet.
// Every panel in view lies wholly inside the screen; every hidden one lies wholly outside it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/holder.h"
#include "platform/ads/scripted_ad_network.h"
#include "platform/analytics/analytics.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/review/review_api.h"
#include "platform/ui/ui.h"
#include "screens/game_ui_controller.h"
#include "services/ads/iron_manager.h"
#include "support/game_fixture.h"

namespace qf_test {
namespace {

// Builds the main screen for one window shape and measures its panels. Paths given to its methods
// are looked up from the canvas's own transform, so "SetLayer/Panel" means a child of the SetLayer
// panel.
class MainScreenOn {
 public:
  explicit MainScreenOn(Shape s) : game(7, s.width, s.height) {
    game.eng->add_service(std::make_unique<engine::ScriptedAdNetwork>());
    game.eng->add_service(std::make_unique<engine::RecordingAnalytics>());
    game.eng->add_service(std::make_unique<engine::RecordingReview>());
    IronManager::Instance(game.engine())->Init();
    std::string error;
    // EXPECT and not ASSERT, since a constructor cannot hold gtest's ASSERT macros, which return
    // from the function.
    EXPECT_NE(game.engine().templates().instantiate("Quiverfall/Prefabs/Holder", nullptr, &error),
              nullptr)
        << error;
    canvas =
        game.engine().templates().instantiate("Quiverfall/Prefabs/ui/MainCanvas", nullptr, &error);
    EXPECT_NE(canvas, nullptr) << error;
    game.frames(2);
    ui = KestrelQuiverfall::GameUIController::instance;
  }

  // A path that is not found fails here and yields a default box, so the caller can go on through
  // the rest of its list.
  engine::UiBox box(const std::string& path) {
    engine::Transform* t = canvas->transform().find(path);
    EXPECT_NE(t, nullptr) << path;
    auto* rect = t ? t->game_object().get_component<engine::UiRectTransform>() : nullptr;
    return rect ? rect->canvas_box() : engine::UiBox{};
  }
  glm::vec2 area() { return canvas->get_component<engine::Canvas>()->area(); }

  void expect_inside(const std::vector<std::string>& paths) {
    const glm::vec2 a = area();
    for (const std::string& p : paths) {
      const engine::UiBox b = box(p);
      // Half a unit of slack on each edge absorbs rounding: on an area 1080 wide, a right edge at
      // 1080.4 passes and one at 1080.6 fails.
      EXPECT_TRUE(b.min.x >= -0.5f && b.min.y >= -0.5f && b.max.x <= a.x + 0.5f &&
                  b.max.y <= a.y + 0.5f)
          << p << " sticks out: (" << b.min.x << ", " << b.min.y << ")-(" << b.max.x << ", "
          << b.max.y << ") on " << a.x << " x " << a.y;
    }
  }
  void expect_outside(const std::vector<std::string>& paths) {
    const glm::vec2 a = area();
    for (const std::string& p : paths) {
      const engine::UiBox b = box(p);
      // Being past one edge is enough to be out of sight. A box that just touches the edge counts
      // as outside, with the same half unit of slack.
      EXPECT_TRUE(b.max.x <= 0.5f || b.max.y <= 0.5f || b.min.x >= a.x - 0.5f ||
                  b.min.y >= a.y - 0.5f)
          << p << " shows while hidden: (" << b.min.x << ", " << b.min.y << ")-(" << b.max.x << ", "
          << b.max.y << ") on " << a.x << " x " << a.y;
    }
  }

  GameFixture game;
  engine::GameObject* canvas = nullptr;
  KestrelQuiverfall::GameUIController* ui = nullptr;
};

const std::vector<std::string> kReady = {"CoinCounter", "LevelLabel", "BtnStart",
                                         "ItemTips",    "ItemHand",   "BtnSet",
                                         "BtnShop",     "BtnArrow",   "BtnCoin"};
// The part of kReady that must be gone during a run. BtnStart, ItemTips and ItemHand are checked
// at rest but not while the run's layout is up.
const std::vector<std::string> kSlidOut = {"BtnSet", "BtnShop", "BtnArrow", "BtnCoin"};
const std::vector<std::string> kParked = {"SetLayer", "ShopLayer"};

TEST(ScreenShapes, PanelsInViewFitAndHiddenOnesStayOff) {
  // Width over height runs from 0.45 (1080 by 2400) through 0.5625 (720 by 1280) to 0.75 (1536 by
  // 2048).
  for (const Shape s :
       {Shape{720, 1280}, Shape{1080, 2400}, Shape{1440, 3200}, Shape{1536, 2048}}) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
    MainScreenOn screen(s);
    // The controller is dereferenced below, so a missing one ends the test at this shape.
    ASSERT_NE(screen.ui, nullptr);
    screen.expect_inside(kReady);
    screen.expect_outside(kParked);

    // During a run the buttons are slid away and only the counters stay.
    screen.ui->hide_ui();
    // Boxes are read at a single moment, so the clock has to run past the slide before they are
    // measured.
    screen.game.run_for(0.6);
    screen.expect_inside({"CoinCounter", "LevelLabel"});
    screen.expect_outside(kSlidOut);
    screen.expect_outside(kParked);

    // The settings panel comes fully in, and leaves fully again.
    screen.ui->show_ui();
    screen.game.run_for(0.6);
    screen.ui->on_click_set();
    screen.game.run_for(0.5);
    screen.expect_inside({"SetLayer", "SetLayer/Panel"});
    // The leaving clip is played straight on the panel's animator. If there were no animator, the
    // panel would stay in view and the last check would report it.
    if (auto* anim = screen.canvas->transform()
                         .find("SetLayer")
                         ->game_object()
                         .get_component<engine::Animator>())
      anim->play("SetLayerOutClip");
    screen.game.run_for(0.5);
    screen.expect_outside({"SetLayer"});
  }
}

}  // namespace
}  // namespace qf_test
