/*
 * Sends a swarm of a chosen size along its track under a chosen cap and checks what a change of
 * count does to the arrows on show, the badge, the pool and the run. The count may exceed what is
 * shown: the core has min(count, cap) children, so a hidden surplus goes first and the last
 * children after it. Taking more than is counted with reduce_arrow loses the run and pauses the
 * path tween, while a win stops the tweens. init_arrow_papa has to lay the swarm before
 * active_arrow sets it flying.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/audio/audio.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/tween/tween.h"
#include "run/arrow_number_helper.h"
#include "run/run_fixture.h"

namespace {

using qf_test::RunFixture;

/// The game scene with a swarm of `start` arrows under a cap of `cap`, flying its track.
struct Swarm : RunFixture {
  // play_scene has already laid one arrow, so cap and start are written first and init_arrow_papa
  // then lays the swarm again from them. active_arrow starts the path tween that a loss pauses.
  Swarm(int cap, int start) {
    play_scene(1);
    swarm().show_arrow_full_number = cap;
    record().arrow_increase = start;
    swarm().init_arrow_papa();
    swarm().active_arrow(game().map_helper->path->path);
    frame();
  }
  int count() { return swarm().Arrow_Number(); }
  // Arrows on show are the core's children, so this stops at the cap while count() goes on.
  int shown() { return core().child_count(); }
  std::string label() { return swarm().number_helper->number->text; }
};

enum class Op { Increase, Reduce, Divide, Multiply };

// Division takes count / m in whole arrows: 30 by 3 takes 10 and leaves 20, 7 by 2 takes 3 and
// leaves 4. A divisor of 1 or 0 takes nothing. Reducing 30 by 8 under a cap of 25 uses up the 5
// hidden arrows, then 3 shown ones, leaving 22.
TEST(SwarmCount, GateEffectsKeepShownAtMinOfCountAndCap) {
  struct Case {
    const char* what;
    int cap, start;
    Op op;
    int m;
    int count_after;
    bool lost;
  } cases[] = {
      {"multiply x3 fills to the cap, then only counts", 25, 10, Op::Multiply, 3, 30, false},
      {"reduce 3 above the cap takes no shown arrow", 25, 30, Op::Reduce, 3, 27, false},
      {"reduce 8 across the cap", 25, 30, Op::Reduce, 8, 22, false},
      {"reduce exactly all leaves 0 and flies on", 25, 7, Op::Reduce, 7, 0, false},
      {"reduce more than counted loses", 25, 7, Op::Reduce, 8, 0, true},
      {"divide 30 by 3", 25, 30, Op::Divide, 3, 20, false},
      {"divide 7 by 2", 25, 7, Op::Divide, 2, 4, false},
      {"divide by 1 takes nothing", 25, 7, Op::Divide, 1, 7, false},
      {"divide by 0 takes nothing", 25, 7, Op::Divide, 0, 7, false},
      {"increase below the cap shows every new arrow", 25, 3, Op::Increase, 10, 13, false},
      {"increase at the cap only counts", 25, 25, Op::Increase, 10, 35, false},
      {"increase by 0", 25, 4, Op::Increase, 0, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Swarm run(c.cap, c.start);
    ASSERT_EQ(run.shown(), std::min(c.start, c.cap));
    switch (c.op) {
      case Op::Increase:
        run.swarm().increase_arrow(c.m);
        break;
      case Op::Reduce:
        run.swarm().reduce_arrow(c.m);
        break;
      case Op::Divide:
        run.swarm().division_arrow(c.m);
        break;
      case Op::Multiply:
        // Multiplying is played as an increase by the missing part: 10 x 3 adds 10 * 2 = 20 to
        // reach 30.
        run.swarm().increase_arrow(run.count() * (c.m - 1));
        break;
    }
    EXPECT_EQ(run.count(), c.count_after);
    EXPECT_EQ(run.shown(), std::min(c.count_after, c.cap));
    EXPECT_EQ(run.label(), std::to_string(c.count_after));
    EXPECT_EQ(run.lent(), static_cast<size_t>(run.shown()))
        << "removed arrows went back to the pool";
    EXPECT_EQ(run.game().is_gaming, !c.lost);
    // A loss alone pauses the tween; a count reduced to exactly 0 keeps flying.
    EXPECT_EQ(run.swarm().path_tween().paused(), c.lost);
  }
}

// Ten arrows fill ring 1 (index 0), ring 2 (1 to 5) and four of the 11 places of ring 3 (6 to 9).
// Taking 3 leaves index 6 as the last, so the next arrow gets index 7: place 1 of ring 3, at
// radius 2 * s and 360 / 11 degrees.
TEST(SwarmCount, ShownArrowsLeaveFromTheEndOfTheRings) {
  Swarm run(25, 10);
  engine::Transform* seventh = run.core().child(6);
  ASSERT_TRUE(run.swarm().consume_arrows(3));
  ASSERT_EQ(run.shown(), 7);
  EXPECT_EQ(run.core().child(6), seventh);
  // The next arrow fills the first free ring place again.
  run.swarm().increase_arrow(1);
  const float s = run.swarm().arrow_spacing;
  const float theta = (360.0f / 11.0f) * 1.0f * 3.14f / 180.0f;
  EXPECT_NEAR(run.core().child(7)->local_position().x, 2 * s * std::cos(theta), 1e-5f);
}

TEST(SwarmCount, SingleArrowSteps) {
  Swarm run(5, 7);
  // Above the cap a hit only counts down.
  EXPECT_TRUE(run.swarm().consume_arrows());
  EXPECT_EQ(run.count(), 6);
  EXPECT_EQ(run.shown(), 5);
  // 6 to 5 still shows 5 arrows; 5 to 4 takes the first shown one.
  EXPECT_TRUE(run.swarm().consume_arrows());
  EXPECT_TRUE(run.swarm().consume_arrows());
  EXPECT_EQ(run.count(), 4);
  EXPECT_EQ(run.shown(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(run.swarm().consume_arrows());
  EXPECT_FALSE(run.swarm().consume_arrows()) << "nothing left to take";
  EXPECT_EQ(run.count(), 0);
  EXPECT_EQ(run.label(), "0");
  EXPECT_TRUE(run.game().is_gaming) << "a count of 0 by itself does not end the run";
  // From 0 an increase brings arrows back.
  run.swarm().increase_arrow(2);
  EXPECT_EQ(run.shown(), 2);
}

TEST(SwarmCount, HugeGatesSaturateInsteadOfWrapping) {
  Swarm run(25, 30);
  const int max = std::numeric_limits<std::int32_t>::max();
  // 30 + max does not fit in 32 bits, so the count has to stop at max.
  run.swarm().increase_arrow(max);
  EXPECT_EQ(run.count(), max);
  EXPECT_EQ(run.shown(), 25);
  run.swarm().increase_arrow(1000);
  EXPECT_EQ(run.count(), max);
  // Taking nearly all of a huge count must not walk it down one by one into the shown arrows.
  ASSERT_TRUE(run.swarm().consume_arrows(max - 20));
  EXPECT_EQ(run.count(), 20);
  // Of the max arrows max - 25 were hidden, so the last 5 of the max - 20 taken come from the 25
  // shown.
  EXPECT_EQ(run.shown(), 20);
  run.swarm().increase_arrow(-5);
  EXPECT_EQ(run.count(), 20) << "a negative increase is ignored";
}

// The badge's plate grows with the count's digits, so that every count stays on it; shrinking
// back when the count does.
TEST(SwarmCount, TheBadgePlateWidensWithTheDigits) {
  Swarm run(25, 7);
  engine::Transform* plate = run.swarm().number_helper->transform().find("Plate");
  ASSERT_NE(plate, nullptr);
  // One digit gets the same plate as two, so the width measured at 7 also holds at 10.
  const float two_digits = plate->local_scale().x;
  run.swarm().increase_arrow(3);  // 10
  EXPECT_FLOAT_EQ(plate->local_scale().x, two_digits);
  run.swarm().increase_arrow(90);  // 100
  const float three_digits = plate->local_scale().x;
  EXPECT_GT(three_digits, two_digits);
  // Five digits are two more than three, hence twice the step from two to three below.
  run.swarm().increase_arrow(99999 - 100);
  EXPECT_EQ(run.label(), "99999");
  // Each digit adds the same width.
  EXPECT_NEAR(plate->local_scale().x - three_digits, 2.0f * (three_digits - two_digits), 1e-4f);
  ASSERT_TRUE(run.swarm().consume_arrows(99999 - 5));
  EXPECT_FLOAT_EQ(plate->local_scale().x, two_digits);
}

TEST(SwarmCount, WonRunStopsEveryTweenAtOnce) {
  Swarm run(25, 6);
  // The wall brings in the sprint and the camera swing, tweens that the win has to stop.
  run.swarm().rearrange_arrow(0);
  run.frames(3);
  ASSERT_TRUE(run.swarm().sprint_tween().active());
  const glm::vec3 resting_place = run.swarm().transform().position();
  run.swarm().arrow_exhausted(true);
  EXPECT_FALSE(run.game().is_gaming);
  EXPECT_FALSE(run.swarm().sprint_tween().active());
  EXPECT_EQ(run.engine().tweens().count(), 0u) << "the camera swing stops too";
  run.frames(10);
  EXPECT_EQ(run.swarm().transform().position(), resting_place);
}

TEST(SwarmCount, LostRunPausesTheSwarmOnTheTrack) {
  Swarm run(25, 6);
  run.frames(30);
  // 10 is more than the 6 counted, which loses the run.
  run.swarm().reduce_arrow(10);
  EXPECT_FALSE(run.game().is_gaming);
  const glm::vec3 here = run.swarm().transform().position();
  run.frames(30);
  EXPECT_EQ(run.swarm().transform().position(), here);
  EXPECT_TRUE(run.swarm().path_tween().active()) << "paused, not killed";
  EXPECT_EQ(run.shown(), 0);
  // The next run replaces the paused tween.
  run.swarm().init_arrow_papa();
  run.swarm().active_arrow(run.game().map_helper->path->path);
  // Counted with the new run's tween already there, so a second active_arrow that added one
  // without removing the old would raise the number.
  const size_t before = run.engine().tweens().count();
  run.swarm().active_arrow(run.game().map_helper->path->path);
  run.frames(2);
  EXPECT_TRUE(run.game().is_gaming);
  EXPECT_TRUE(run.swarm().path_tween().active());
  EXPECT_EQ(run.engine().tweens().count(), before)
      << "each new run replaces the tween of the one before";
}

// No frame passes between the calls, so the tweens are stopped by trigger_destination itself and
// not by a later update.
TEST(SwarmCount, DestinationWinsAndStopsTweens) {
  Swarm run(25, 6);
  run.swarm().rearrange_arrow(0);
  run.swarm().trigger_destination();
  EXPECT_FALSE(run.game().is_gaming);
  EXPECT_EQ(run.engine().tweens().count(), 0u);
}

TEST(SwarmSound, PlaysByNameOnlyWhenSoundIsOnAndTheClipExists) {
  Swarm run(25, 3);
  // Setting up the scene may have played clips; only the calls below are compared.
  run.audio->played.clear();
  run.swarm().play_sound("collision");
  run.swarm().play_sound("no such clip");
  run.record().sound_state = false;
  run.swarm().play_sound("increase");
  run.record().sound_state = true;
  run.swarm().play_sound("consume");
  EXPECT_EQ(run.audio->played, (std::vector<std::string>{"collision", "consume"}));
}

}  // namespace
