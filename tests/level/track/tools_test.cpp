/*
 * Checks the helpers in Tools: rounding to a number of decimals, building lists of default
 * elements, and turning a camera part of the way to a target. The rounding is tested through three
 * overloads that must agree on the value and on which decimal counts they refuse. The camera test
 * needs an engine, because the turn is scaled by the frame time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "level/tools.h"
#include "platform/core/engine.h"
#include "support/game_fixture.h"

namespace {

using KestrelQuiverfall::Tools;

TEST(Tools, RoundsToDecimalsWithHalvesToEven) {
  // The halves here are exact in binary and so are true ties: 1.375 x 100 = 137.5 goes to 138, and
  // 0.125 x 100 = 12.5 goes to 12.
  struct Case {
    float number;
    int count;
    double want;
  } cases[] = {{2.5f, 0, 2.0},    {3.5f, 0, 4.0},
               {-2.5f, 0, -2.0},  {1.25f, 1, 1.2},
               {1.375f, 2, 1.38}, {0.125f, 2, 0.12},
               {7.0f, 3, 7.0},    {123.456f, 15, static_cast<double>(123.456f)}};
  for (const Case& c : cases) {
    // The type of the third argument picks the result: an int gives a double, a float gives text,
    // and none gives a float.
    EXPECT_DOUBLE_EQ(Tools::floating_point_type_interception(c.number, c.count, 0), c.want)
        << c.number;
    EXPECT_EQ(Tools::floating_point_type_interception(c.number, c.count),
              static_cast<float>(c.want))
        << c.number;
  }
  EXPECT_EQ(Tools::floating_point_type_interception(1.25f, 1, 0.0f), "1.2");
  EXPECT_EQ(Tools::floating_point_type_interception(2.0f, 3, 0.0f), "2");
  EXPECT_EQ(Tools::floating_point_type_interception(0.1f, 1, 0.0f), "0.1")
      << "the rounded double, not the float";
}

TEST(Tools, DecimalCountsOutsideTheRangeAreRefused) {
  for (int count : {-1, 16, 1000}) {
    // NaN is not equal to itself, so EXPECT_EQ could not test for it.
    EXPECT_TRUE(std::isnan(Tools::floating_point_type_interception(1.5f, count))) << count;
    EXPECT_TRUE(std::isnan(Tools::floating_point_type_interception(1.5f, count, 0))) << count;
    EXPECT_EQ(Tools::floating_point_type_interception(1.5f, count, 0.0f), "") << count;
  }
}

TEST(Tools, CreateListHoldsDefaultElements) {
  EXPECT_EQ(Tools::create_list<int>(3), (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(Tools::create_list<std::string>(0).empty());
  EXPECT_TRUE(Tools::create_list<int>(-4).empty());
}

TEST(Tools, CameraTurnsPartWayTowardsItsTarget) {
  qf_test::GameFixture game;
  engine::World& w = game.engine().world();
  engine::Transform& eye = w.create_object("Eye").transform();
  engine::Transform& spot = w.create_object("Spot").transform();
  spot.set_position({10, 0, 0});  // a quarter turn to the right of +z
  game.frame();
  Tools tools;
  const glm::quat half = tools.CameraRotateToLookAt(eye, spot, 30.0f);  // 1/60 s x 30 = half way
  EXPECT_NEAR(glm::degrees(glm::angle(half)), 45.0f, 1e-2f);
  EXPECT_EQ(eye.rotation(), glm::quat(1, 0, 0, 0)) << "returned, not applied";
  // 1/60 s x 1000 is about 16.7, far past a whole turn to the target, yet the result stops at the
  // target.
  const glm::quat full = tools.CameraRotateToLookAt(eye, spot, 1000.0f);
  EXPECT_NEAR((full * glm::vec3(0, 0, 1)).x, 1.0f, 1e-5f);
}

}  // namespace
