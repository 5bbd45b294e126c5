/*
 * Made-up frame times drive a scaler, and the ratio is read after every 30 frames. Slow windows
 * take it down from 2.0 in quarter steps; it climbs back only after several fast ones. Every test
 * makes its own scaler, because ratio and waiting time carry over between windows.
 */
#include "platform/render/render_scale.h"

#include <gtest/gtest.h>

namespace {

/// Feeds `windows` full windows of frames of `seconds` each; the ratio after each window.
std::vector<double> feed(engine::RenderScaler& scaler, double seconds, int windows) {
  std::vector<double> ratios;
  for (int w = 0; w < windows; ++w) {
    for (int i = 0; i < 30; ++i) scaler.observe(seconds);
    ratios.push_back(scaler.ratio());
  }
  return ratios;
}

TEST(RenderScaler, StepsDownWhileOverBudgetAndNotBelowTheFloor) {
  engine::RenderScaler scaler;
  EXPECT_EQ(scaler.ratio(), 2.0);
  EXPECT_EQ(feed(scaler, 1.0 / 30.0, 6), (std::vector<double>{1.75, 1.5, 1.25, 1.0, 1.0, 1.0}));
}

TEST(RenderScaler, OneHitchInAWindowChangesNothing) {
  engine::RenderScaler scaler;
  // The hitch lifts the window's mean to (29/60 + 0.5) / 30, about 0.033 s, almost that of steady
  // 1/30 s frames, yet the ratio must hold.
  for (int i = 0; i < 29; ++i) EXPECT_FALSE(scaler.observe(1.0 / 60.0));
  EXPECT_FALSE(scaler.observe(0.5));
  EXPECT_EQ(scaler.ratio(), 2.0);
}

TEST(RenderScaler, StepsUpWithRoomAndWaitsLongerAfterAStepUpFailed) {
  engine::RenderScaler scaler;
  feed(scaler, 1.0 / 30.0, 2);  // down to 1.5
  ASSERT_EQ(scaler.ratio(), 1.5);
  EXPECT_EQ(feed(scaler, 1.0 / 60.0, 4), (std::vector<double>{1.5, 1.5, 1.5, 1.75}));
  feed(scaler, 1.0 / 30.0, 1);  // 1.75 was too much: back to 1.5
  ASSERT_EQ(scaler.ratio(), 1.5);
  const auto after = feed(scaler, 1.0 / 60.0, 8);
  EXPECT_EQ(after[6], 1.5) << "the second try waits twice as long";
  EXPECT_EQ(after[7], 1.75);
}

TEST(RenderScaler, InBetweenFramesHoldTheRatio) {
  engine::RenderScaler scaler;
  feed(scaler, 1.0 / 30.0, 1);
  EXPECT_EQ(feed(scaler, 1.0 / 50.0, 10), std::vector<double>(10, 1.75));
}

}  // namespace
