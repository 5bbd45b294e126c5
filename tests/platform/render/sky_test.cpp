// The sky worked out on the CPU: when the sun needs the per-pixel shader, and that the gradient
// mesh covers the screen once with the exact colours at its corners.
#include "platform/render/sky.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace engine {
namespace {

CameraView run_camera() {
  CameraView cam;  // the default sun comes from behind and above a camera looking along +z
  cam.viewport = {540, 960};
  cam.look_at({0, 6, -8}, {0, 0, 12}, 60.0f, 0.3f, 500.0f);
  return cam;
}

TEST(Sky, TheSunNeedsPixelsOnlyWhereItOrItsGlowMayShow) {
  CameraView cam = run_camera();
  EXPECT_FALSE(sun_may_show(cam)) << "behind the camera";
  cam.lighting.sun_direction = {0, -0.3f, -1};  // low, ahead
  EXPECT_TRUE(sun_may_show(cam));
  // Just beyond the view's corner the glow still reaches in.
  cam.lighting.sun_direction = -glm::normalize(glm::vec3(1.0f, 0.0f, 0.6f));
  EXPECT_TRUE(sun_may_show(cam));
  CameraView flat = cam;
  flat.projection = glm::mat4(1.0f);
  EXPECT_FALSE(sun_may_show(flat)) << "no perspective camera, no sky to shade";
}

TEST(Sky, TheGradientCoversTheScreenOnceWithTheExactColoursAtItsCorners) {
  const CameraView cam = run_camera();
  std::vector<SkyVertex> mesh;
  build_sky_gradient(cam, mesh);
  ASSERT_FALSE(mesh.empty());
  ASSERT_EQ(mesh.size() % 6, 0u);
  // Every triangle pair is a rectangle; their areas add up to the screen's (4 in NDC).
  float area = 0.0f, lowest = 1.0f, highest = -1.0f;
  const glm::mat4 inverse = glm::inverse(cam.projection * cam.view);
  for (std::size_t i = 0; i < mesh.size(); i += 6) {
    const glm::vec2 a = mesh[i].ndc, e = mesh[i + 2].ndc;
    area += (e.x - a.x) * (e.y - a.y);
    lowest = std::min(lowest, a.y);
    highest = std::max(highest, e.y);
  }
  EXPECT_NEAR(area, 4.0f, 1e-3f);
  EXPECT_FLOAT_EQ(lowest, -1.0f);
  EXPECT_FLOAT_EQ(highest, 1.0f);
  for (const SkyVertex& v : mesh) {
    const glm::vec4 n = inverse * glm::vec4(v.ndc, -1.0f, 1.0f);
    const glm::vec4 f = inverse * glm::vec4(v.ndc, 1.0f, 1.0f);
    const glm::vec3 dir = glm::normalize(glm::vec3(f) / f.w - glm::vec3(n) / n.w);
    const glm::vec3 exact = sky_color(cam, cam.eye(), dir);
    EXPECT_NEAR(v.color.r, exact.r, 1e-4f);
    EXPECT_NEAR(v.color.b, exact.b, 1e-4f);
  }
  // Rows crowd where the colours change fast: more of them than a plain grid of quarters.
  EXPECT_GT(mesh.size() / (6 * 8), 8u);
}

// The gradient is kept from frame to frame while the picture it gives stays the same: a camera
// that moves along the track or turns with it about the vertical draws the mesh built before.
TEST(Sky, TheGradientIsKeptForAViewThatTurnsOrMovesButNotForOneThatPitches) {
  const CameraView base = run_camera();
  std::vector<SkyVertex> built, again;
  build_sky_gradient(base, built);
  auto turned = [](float yaw_degrees, glm::vec3 move, float pitch_down) {
    CameraView cam;
    cam.viewport = {540, 960};
    const glm::vec3 eye = glm::vec3(0, 6, -8) + move;
    const glm::vec3 ahead = glm::normalize(glm::vec3(0, -6 - pitch_down, 20));
    const float a = glm::radians(yaw_degrees);
    const glm::vec3 dir(ahead.x * std::cos(a) + ahead.z * std::sin(a), ahead.y,
                        -ahead.x * std::sin(a) + ahead.z * std::cos(a));
    cam.look_at(eye, eye + dir * 10.0f, 60.0f, 0.3f, 500.0f);
    return cam;
  };
  struct Case {
    const char* what;
    CameraView cam;
    bool same;
  };
  CameraView other_fog = base;
  other_fog.fog_color.g -= 0.1f;
  CameraView other_lens = base;
  other_lens.look_at({0, 6, -8}, {0, 0, 12}, 50.0f, 0.3f, 500.0f);
  const Case cases[] = {
      {"itself", base, true},
      {"turned about the vertical and moved along the ground", turned(73.0f, {40, 0, 90}, 0), true},
      {"higher over the ground", turned(0.0f, {0, 2, 0}, 0), false},
      {"pitched further down", turned(0.0f, {}, 3.0f), false},
      {"another theme's fog", other_fog, false},
      {"another lens", other_lens, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(same_sky_gradient(base, c.cam), c.same);
    if (!c.same) continue;
    // Kept means the picture is the one a fresh build would give.
    build_sky_gradient(c.cam, again);
    ASSERT_EQ(again.size(), built.size());
    for (std::size_t i = 0; i < built.size(); ++i) {
      EXPECT_NEAR(again[i].ndc.y, built[i].ndc.y, 1e-4f);
      EXPECT_NEAR(glm::distance(again[i].color, built[i].color), 0.0f, 1.0f / 255.0f);
    }
  }
}

TEST(Sky, GroundBelowTheHorizonFadesIntoTheFogWithDistance) {
  const CameraView cam = run_camera();
  const glm::vec3 eye = cam.eye();
  const glm::vec3 steep = sky_color(cam, eye, glm::normalize(glm::vec3(0, -1, 1)));
  const glm::vec3 grazing = sky_color(cam, eye, glm::normalize(glm::vec3(0, -0.001f, 1)));
  const glm::vec3 up = sky_color(cam, eye, {0, 1, 0});
  EXPECT_GT(steep.g, steep.b) << "green ground nearby";
  EXPECT_NEAR(grazing.b, cam.fog_color.b, 1e-3f) << "fog far away";
  EXPECT_NEAR(up.b, cam.sky_top.b, 1e-3f) << "the top colour overhead";
}

}  // namespace
}  // namespace engine
