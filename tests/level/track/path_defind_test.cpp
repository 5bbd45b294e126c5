/*
 * Checks how PathDefind samples a track's segments into world points, and how the road and the
 * length follow from them. Each segment gives ten points on a quadratic curve, at t = 0.1 to 1.0,
 * so its own start is left out. The Track fixture loads a two-segment level, and the tests compare
 * its path with curves worked out here. After moving a point they call get_path() and expect path
 * and road to follow.
 */
#include <gtest/gtest.h>

#include <string>

#include "level/map_helper.h"
#include "level/path_defind.h"
#include "platform/core/engine.h"
#include "platform/scene/mesh_renderer.h"
#include "support/game_fixture.h"

namespace {

using KestrelQuiverfall::PathDefind;

// The weights u * u, 2tu and t * t sum to 1, so t = 0 gives a and t = 1 gives c, while b pulls the
// curve towards itself.
glm::vec3 bezier(float t, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  const float u = 1 - t;
  return u * u * a + 2 * t * u * b + t * t * c;
}

void expect_near(const glm::vec3& got, const glm::vec3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

struct Track : qf_test::GameFixture {
  engine::GameObject* root = nullptr;
  Track() {
    std::string error;
    root = engine().templates().instantiate("tests/level/track/two_segments", nullptr, &error);
    // An ASSERT returns from its function, which a constructor does not allow, so a failed load is
    // reported with EXPECT.
    EXPECT_NE(root, nullptr) << error;
  }
  PathDefind& track() { return *root->get_component<PathDefind>(); }
};

TEST(TrackSampling, TwoSegmentsGiveTwentyWorldPoints) {
  Track t;
  const auto& path = t.track().path;
  ASSERT_EQ(path.size(), 20u);
  // The level root stands at (1, 0, 2): the points are world points.
  const glm::vec3 o(1, 0, 2);
  // With u = 0.9 the local point is (0.1, 0, 1.9), which makes (1.1, 0, 3.9) in the world.
  expect_near(path[0], o + bezier(0.1f, {0, 0, 0}, {0, 0, 10}, {10, 0, 10}),
              "first: t = 0.1, not the start");
  expect_near(path[4], o + bezier(0.5f, {0, 0, 0}, {0, 0, 10}, {10, 0, 10}), "middle");
  expect_near(path[9], o + glm::vec3(10, 0, 10), "tenth: the first segment's end");
  // A segment whose three points coincide gives ten copies of that point.
  for (int i = 10; i < 20; ++i)
    expect_near(path[static_cast<size_t>(i)], o + glm::vec3(4, 4, 4), "coinciding");
}

TEST(TrackSampling, RebuildReadsTheMovedPointsAndRefreshesTheRoad) {
  Track t;
  auto* road = t.root->get_component<engine::RibbonRenderer>();
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(road->points.size(), 21u) << "the road starts at the first segment's start";
  expect_near(road->points.front(), {1, 0, 2}, "road start");
  const int version = road->version;
  engine::Transform* end = t.root->transform().find("Road (0)/Segment (1)/end");
  ASSERT_NE(end, nullptr);
  end->set_local_position({4, 4, 24});
  // A copy, since get_path() changes the path and a reference would compare it with itself.
  const std::vector<glm::vec3> before = t.track().path;
  t.track().get_path();
  const auto& path = t.track().path;
  ASSERT_EQ(path.size(), 20u);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(path[static_cast<size_t>(i)], before[static_cast<size_t>(i)]);
  expect_near(path[19], {5, 4, 26}, "moved end");
  // The end's local (4, 4, 24) plus the root's (1, 0, 2). Half way along, local z is 1 + 2 + 6 =
  // 9, so 11 in the world.
  expect_near(path[14], glm::vec3(1, 0, 2) + bezier(0.5f, {4, 4, 4}, {4, 4, 4}, {4, 4, 24}),
              "moved middle");
  EXPECT_GT(road->version, version);
  EXPECT_EQ(road->points.back(), path.back());
}

TEST(TrackSampling, LengthSumsTheSampledPolyline) {
  Track t;
  const auto& p = t.track().path;
  float sum = 0;
  for (size_t i = 1; i < p.size(); ++i) sum += glm::distance(p[i - 1], p[i]);
  EXPECT_FLOAT_EQ(t.track().length(), sum);
  // A loose bound: the jump alone is sqrt(36 + 16 + 36), about 9.4, and the nine steps between
  // coinciding points add nothing.
  EXPECT_GT(sum, 14.0f);  // the curve from (0,0,0) round to (10,0,10) and the jump to (4,4,4)
}

TEST(TrackSampling, ASegmentWithoutItsEndPointFailsTheLoad) {
  qf_test::GameFixture game;
  std::string error;
  EXPECT_EQ(game.engine().templates().instantiate("tests/level/track/segment_missing_end", nullptr,
                                                  &error),
            nullptr);
  EXPECT_NE(error.find("segment_missing_end"), std::string::npos) << error;
  EXPECT_NE(error.find("Segment (0)"), std::string::npos) << error;
}

}  // namespace
