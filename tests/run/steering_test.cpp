/*
 * Presses and drags a simulated pointer in the running game scene and checks where the swarm's
 * core ends up and how far it is squeezed. Each test builds its own scene, so no press or setting
 * passes from one to the next. A drag is measured from the point of the press, scaled so that half
 * the screen width is 4 units, and limited to 2 units either side of the centre. The core follows
 * only while is_gaming is set, and rearrange_arrow turns steering off for the podium wall.
 */
#include <gtest/gtest.h>

#include "run/arrow_papa_move_helper.h"
#include "run/run_fixture.h"

namespace {

using qf_test::RunFixture;

struct Steering : RunFixture {
  explicit Steering(int width = 1080) : RunFixture(width) {
    play_scene(5);
    // Set by hand, since pointer moves are ignored while it is false.
    game().is_gaming = true;
  }
  KestrelQuiverfall::ArrowPapaMoveHelper& helper() {
    return *core().game_object().get_component<KestrelQuiverfall::ArrowPapaMoveHelper>();
  }
  float x() { return core().local_position().x; }
  /// Press at `from`, then hold and move to each x in turn, one frame each.
  void drag(float from, std::initializer_list<float> to) {
    // The press gets a frame of its own, so that it counts as the starting point before the first
    // move is seen.
    pointer.down(from, 900);
    frame();
    for (float p : to) {
      pointer.move(p, 900);
      frame();
    }
  }
};

TEST(Steering, HalfAScreenMovesTheCoreFourUnitsAndClampsAtTwo) {
  Steering run;
  EXPECT_EQ(run.helper().proportion_pixels(), 540);
  run.drag(400, {670});
  EXPECT_FLOAT_EQ(run.x(), 2.0f) << "270 px from the centre reach the limit";
  run.drag(670, {900});
  EXPECT_FLOAT_EQ(run.x(), 2.0f);
  run.drag(900, {0});
  EXPECT_FLOAT_EQ(run.x(), -2.0f);
  run.drag(400, {467.5f});  // a new press starts from where the core stands
  // 67.5 px of 540 is half a unit, from -2 to -1.5.
  EXPECT_FLOAT_EQ(run.x(), -1.5f);
  EXPECT_FLOAT_EQ(run.core().local_position().y, 1.5f);
  EXPECT_FLOAT_EQ(run.core().local_position().z, 0.0f);
}

TEST(Steering, OddScreenWidthHalvesInWholePixels) {
  Steering run(1081);
  EXPECT_EQ(run.helper().proportion_pixels(), 540);
  run.drag(500, {635});
  EXPECT_FLOAT_EQ(run.x(), 1.0f) << "135 px of 540, not of 540.5";
}

TEST(Steering, SqueezeGrowsToTheBandEdgeAndStaysThere) {
  Steering run;
  auto& swarm = run.swarm();
  const float X = swarm.arrow_group_scale_zoom_with_x_aixs;
  const float Y = swarm.arrow_group_scale_zoom_with_y_aixs;
  const float z = swarm.arrow_core_scale_z_axis;
  // The squeeze is complete at this distance from the centre, so x = 2 looks the same as x = 1.5.
  swarm.full_count = 1.5f;
  run.drag(540, {810});
  EXPECT_FLOAT_EQ(run.x(), 2.0f);
  const glm::vec3 edge = run.core().local_scale();
  EXPECT_FLOAT_EQ(edge.x, X);
  EXPECT_FLOAT_EQ(edge.y, 1.0f + Y);
  EXPECT_FLOAT_EQ(edge.z, z);
  // Half way into the band: half the squeeze.
  run.drag(810, {641.25f});
  // 168.75 px back is 1.25 units, so 2 becomes 0.75, half of full_count.
  EXPECT_FLOAT_EQ(run.x(), 0.75f);
  EXPECT_FLOAT_EQ(run.core().local_scale().x, X + 0.5f * (1.0f - X));
  EXPECT_FLOAT_EQ(run.core().local_scale().y, 1.0f + 0.5f * Y);
  // The direct entry clamps to the band itself.
  swarm.update_arrow_location({-3.0f, 0, 0});
  EXPECT_FLOAT_EQ(run.x(), -1.5f);
  EXPECT_FLOAT_EQ(run.core().local_scale().x, X);
  swarm.update_arrow_location({0.0f, 0, 0});
  EXPECT_EQ(run.core().local_scale(), glm::vec3(1, 1, z));
}

TEST(Steering, NothingMovesOrIsRememberedWhileNotGaming) {
  Steering run;
  run.game().is_gaming = false;
  run.drag(540, {810});
  EXPECT_FLOAT_EQ(run.x(), 0.0f);
  // Had the press been remembered, the first gaming frame would jump the core by 270 px.
  run.game().is_gaming = true;
  run.frame();
  EXPECT_FLOAT_EQ(run.x(), 0.0f);
  // The pointer held at 810 became the start in the first gaming frame, so 945 is 135 px on, or 1
  // unit.
  run.pointer.move(945, 900);
  run.frame();
  EXPECT_FLOAT_EQ(run.x(), 1.0f);
}

TEST(Steering, CheckLineTurnsSteeringOffAndCentresTheCore) {
  Steering run;
  run.drag(540, {675});
  ASSERT_FLOAT_EQ(run.x(), 1.0f);
  run.swarm().rearrange_arrow(0);
  EXPECT_FLOAT_EQ(run.x(), 0.0f);
  EXPECT_EQ(run.core().local_scale(), glm::vec3(1, 1, run.swarm().arrow_core_scale_z_axis));
  run.drag(540, {810});
  EXPECT_FLOAT_EQ(run.x(), 0.0f);
}

}  // namespace
