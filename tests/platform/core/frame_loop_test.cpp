// The frame loop: game time capped at 0.25 s a frame while real time is not, and fixed steps of
// 0.02 s run zero or more times a frame, before the update, with their own delta.
#include <gtest/gtest.h>

#include "platform/core/engine_harness.h"

namespace {

/// Counts fixed steps per frame and checks the clocks each phase sees.
class StepCounter : public engine::Component {
 public:
  std::vector<int> steps_per_frame;
  std::vector<double> fixed_deltas;
  std::vector<double> fixed_times;
  int steps = 0;
  void fixed_update() override {
    ++steps;
    fixed_deltas.push_back(engine().time().delta);
    fixed_times.push_back(engine().time().time);
  }
  void update() override {
    steps_per_frame.push_back(steps);
    steps = 0;
  }
};

TEST(FrameLoop, GameTimeIsCappedAndRealTimeIsNot) {
  auto eng = engine_test::make_engine();
  StepCounter& counter = eng->world().create_object("Counter").add_component<StepCounter>();
  eng->frame(0.02);  // start, then one step
  counter.steps_per_frame.clear();
  counter.fixed_deltas.clear();

  eng->frame(1.0);  // a stall
  const engine::Time& t = eng->time();
  EXPECT_DOUBLE_EQ(t.delta, 0.25);
  EXPECT_DOUBLE_EQ(t.real_delta, 1.0);
  EXPECT_NEAR(t.time, 0.27, 1e-9);
  EXPECT_NEAR(t.real_time, 1.02, 1e-9);
  EXPECT_EQ(counter.steps_per_frame, (std::vector<int>{12}))
      << "0.25 s of game time: 12 whole steps";
  for (double d : counter.fixed_deltas) EXPECT_DOUBLE_EQ(d, 0.02);
  EXPECT_EQ(t.frame, 2);

  eng->frame(-1.0);  // a clock that went backwards moves nothing
  EXPECT_NEAR(t.time, 0.27, 1e-9);
  EXPECT_NEAR(t.real_time, 1.02, 1e-9);
}

struct StepCase {
  double dt;
  std::vector<int> steps;  // fixed steps in each frame
};

TEST(FrameLoop, RunsFixedStepsZeroOrMoreTimesAFrame) {
  const StepCase cases[] = {
      {1.0 / 60.0, {0, 1, 1, 1, 1, 1, 0, 1}}, {0.05, {2, 3, 2, 3}}, {0.02, {1, 1, 1, 1}},
      {0.007, {0, 0, 1, 0, 0, 1, 0, 0, 1}},   {0.3, {12, 13, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dt " << c.dt);
    auto eng = engine_test::make_engine();
    StepCounter& counter = eng->world().create_object("Counter").add_component<StepCounter>();
    // Count from the first frame: the counter's start runs before the first fixed step.
    for (size_t i = 0; i < c.steps.size(); ++i) eng->frame(c.dt);
    EXPECT_EQ(counter.steps_per_frame, c.steps);
    // Inside a fixed step the game clock stands at that step's time.
    for (size_t i = 0; i < counter.fixed_times.size(); ++i)
      EXPECT_NEAR(counter.fixed_times[i], 0.02 * static_cast<double>(i + 1), 1e-9);
  }
}

}  // namespace
