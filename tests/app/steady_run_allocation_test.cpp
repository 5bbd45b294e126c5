// A running swarm allocates nothing from the heap once the run's lists have grown: the frames of
// a stretch of track flown a second time (gates, contacts, labels, the drawn scene and interface)
// reuse what the first flight left. Counted with the frame benchmark's replaced operator new;
// a behaviour check, not a timing: the count is exact and the run steps a fixed 1/60 s.
//
// The first flight also meets everything that grows only once (pools, the renderer's lists, the
// first contact of a gate): what is asked here is that nothing grows per frame for ever.
#include <gtest/gtest.h>

#include <string>

#include "data/holder.h"
#include "frame/count_allocations.h"
#include "level/map_helper.h"
#include "level/path_defind.h"
#include "platform/render/null_renderer.h"
#include "platform/render/scene_draw.h"
#include "platform/ui/ui_draw.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"
#include "tests/support/game_fixture.h"

namespace {

using KestrelQuiverfall::ArrowPapaController;
using KestrelQuiverfall::GameController;

constexpr int kWidth = 540, kHeight = 960;

/// The game scene on map 2 (its swarm grows largest) at the cap of shown arrows, steered left
/// and right, drawn every frame by the null renderer.
class SteadyRun {
 public:
  SteadyRun()
      : game(7, kWidth, kHeight), renderer(game.engine().content_root()), painter(renderer) {
    game.engine().set_renderer(&renderer);
  }

  void start() {
    std::string error;
    engine::Engine& eng = game.engine();
    ASSERT_TRUE(eng.templates().instantiate("Quiverfall/Prefabs/Holder", nullptr, &error)) << error;
    ASSERT_TRUE(
        eng.templates().instantiate("Quiverfall/Prefabs/arrow/GamePoolController", nullptr, &error))
        << error;
    frame();
    ASSERT_NE(KestrelQuiverfall::Holder::instance, nullptr);
    KestrelQuiverfall::Holder::instance->player_data.realy_level = 2;
    ASSERT_TRUE(eng.scenes().load_now("QuiverfallGame", &error)) << error;
    frame();
    ASSERT_NE(controller(), nullptr);
    swarm().increase_arrow(swarm().show_arrow_full_number + 500);
    controller()->start_game();
    game.pointer.down(kWidth * 0.5f, kHeight * 0.6f);
    frame();
  }

  /// The swarm back at the start of the track, as many as before.
  void fly_again() {
    swarm().init_arrow_papa();
    swarm().increase_arrow(swarm().show_arrow_full_number + 500);
    swarm().active_arrow(controller()->map_helper->path->path);
    frame();
  }

  void frame() {
    x_ += step_x_;
    if (x_ > 0.85f || x_ < 0.15f) step_x_ = -step_x_;
    game.pointer.move(x_ * kWidth, kHeight * 0.6f);
    game.pointer.begin_frame();
    game.engine().frame(1.0 / 60.0, [this] {
      drawer.begin_and_draw(game.engine().world(), renderer, {kWidth, kHeight});
      painter.draw(game.engine(), kWidth, kHeight);
      renderer.end_frame();
    });
  }

  GameController* controller() const { return GameController::Instance(); }
  ArrowPapaController& swarm() const { return *controller()->arrow_papa; }

  qf_test::GameFixture game;
  engine::NullRenderer renderer;
  engine::SceneDrawer drawer;
  engine::UiPainter painter;

 private:
  float x_ = 0.5f;
  float step_x_ = 0.01f;
};

TEST(SteadyRun, AStretchFlownAgainAllocatesNothing) {
  if (!allocation_counting())
    GTEST_SKIP() << "this build keeps the sanitizer's allocator: nothing is counted";
  SteadyRun run;
  ASSERT_NO_FATAL_FAILURE(run.start());
  for (int i = 0; i < 240; ++i) run.frame();
  ASSERT_FALSE(run.swarm().run_over());
  run.fly_again();

  const long long before = allocation_count();
  int first_allocating = -1;
  for (int i = 0; i < 120; ++i) {
    const long long at = allocation_count();
    run.frame();
    if (first_allocating < 0 && allocation_count() != at) first_allocating = i;
  }
  EXPECT_EQ(allocation_count() - before, 0)
      << "first allocating frame: " << first_allocating
      << " (build/quiverfall_frame_bench --headless --trace-from N shows what allocates)";
  // The stretch was a run: the swarm flew, drew and met the track.
  EXPECT_FALSE(run.swarm().run_over());
  EXPECT_GT(run.swarm().shown_arrow_count(), 100);
  EXPECT_GT(run.renderer.stats().mesh_instances, 100);
  EXPECT_GT(run.painter.last_texts(), 0);
}

}  // namespace
