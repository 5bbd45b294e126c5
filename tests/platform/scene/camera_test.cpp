// The camera keeps its width in view on every screen shape.
#include <cmath>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "platform/scene/mesh_renderer.h"

namespace {

// Half the view's width at one unit ahead.
float half_width(float vertical_degrees, float aspect) {
  return std::tan(glm::radians(vertical_degrees) * 0.5f) * aspect;
}

TEST(Camera, AHorizontalAngleHoldsTheWidthOnEveryPortraitShape) {
  engine::Camera camera;
  camera.fov_degrees = 62.0f;
  camera.horizontal_fov_degrees = 58.0f;
  const float wanted = std::tan(glm::radians(58.0f) * 0.5f);
  for (const float aspect :
       {540.0f / 960.0f, 1080.0f / 2400.0f, 1440.0f / 3200.0f, 1536.0f / 2048.0f}) {
    SCOPED_TRACE(aspect);
    EXPECT_NEAR(half_width(camera.vertical_fov_for(aspect), aspect), wanted, 1e-4f);
  }
  // A landscape window would get a thin strip of road from the width alone: the floor holds.
  EXPECT_FLOAT_EQ(camera.vertical_fov_for(1.6f), 62.0f);
  EXPECT_GT(half_width(62.0f, 1.6f), wanted);

  camera.horizontal_fov_degrees = 0.0f;  // unused: the vertical angle as it stands
  EXPECT_FLOAT_EQ(camera.vertical_fov_for(0.5625f), 62.0f);
  camera.horizontal_fov_degrees = 58.0f;
  EXPECT_FLOAT_EQ(camera.vertical_fov_for(0.0f), 62.0f) << "no screen yet";
}

}  // namespace
