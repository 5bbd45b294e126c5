// Mipmaps made on the CPU: each level averages the texels of the one above, odd edges included,
// down to 1 x 1.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/gl/gl_mipmaps.h"

namespace engine::gl {
namespace {

TEST(HalfLevel, AveragesTwoByTwoPerChannelAndFoldsOddEdgesIn) {
  struct Case {
    glm::ivec2 size;
    std::vector<std::uint8_t> above;  // two channels
    glm::ivec2 half;
    std::vector<std::uint8_t> expected;
  };
  const std::vector<Case> cases = {
      {{2, 2}, {0, 255, 100, 255, 200, 0, 100, 0}, {1, 1}, {100, 128}},
      {{4, 1}, {10, 0, 20, 0, 30, 0, 41, 0}, {2, 1}, {15, 0, 36, 0}},
      // 3 wide: the odd last column joins the last (here the only) texel, which averages 3 x 2.
      {{3, 2}, {0, 0, 0, 0, 90, 0, 0, 0, 0, 0, 90, 0}, {1, 1}, {30, 0}},
      {{1, 3}, {9, 1, 9, 1, 0, 1}, {1, 1}, {6, 1}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(half_level(c.above.data(), c.size, 2, out), c.half);
    EXPECT_EQ(out, c.expected) << c.size.x << "x" << c.size.y;
  }
}

TEST(HalfLevel, AFlatPictureStaysFlatDownToOneTexel) {
  glm::ivec2 size(64, 16);
  std::vector<std::uint8_t> level(static_cast<std::size_t>(size.x * size.y * 4), 77), next;
  int levels = 0;
  while (size.x > 1 || size.y > 1) {
    size = half_level(level.data(), size, 4, next);
    level.swap(next);
    ++levels;
    for (std::uint8_t v : level) ASSERT_EQ(v, 77);
  }
  EXPECT_EQ(levels, 6);
  EXPECT_EQ(level.size(), 4u);
}

}  // namespace
}  // namespace engine::gl
