// Tweens: timing and eases (out-quad unless told), the kinds of move and rotation, pause, kill
// and kill all (also from a completion), completion callbacks, a target that is destroyed, and
// path tweens (duration from speed, position along the polyline, looking ahead along it).
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine_harness.h"
#include "platform/tween/tween.h"

namespace {

using engine::Ease;
using engine::GameObject;
using engine::Tween;

// Compares axis by axis, so a failure names the axis that is off.
void expect_near(const glm::vec3& got, const glm::vec3& want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol) << "x";
  EXPECT_NEAR(got.y, want.y, tol) << "y";
  EXPECT_NEAR(got.z, want.z, tol) << "z";
}

class Tweens : public testing::Test {
 protected:
  GameObject& make(const std::string& name, engine::Transform* parent = nullptr) {
    return eng->world().create_object(name, parent);
  }
  /// Frames of a quarter second: tween fractions land on round numbers.
  void quarter(int n = 1) { engine_test::frames(*eng, n, 0.25); }
  engine::TweenManager& tweens() { return eng->tweens(); }
  // A new engine for each test, so counts of running tweens start from nothing and no object
  // carries over.
  std::unique_ptr<engine::Engine> eng = engine_test::make_engine();
};

TEST(TweenEase, LinearAndOutQuad) {
  // Out-quad is 1 - (1 - t)², so 0.25 gives 1 - 0.5625 = 0.4375. The last two rows show that a
  // fraction outside 0 to 1 is clamped before the curve is applied.
  const struct {
    float t, linear, out_quad;
  } cases[] = {{0.0f, 0.0f, 0.0f},      {0.25f, 0.25f, 0.4375f}, {0.5f, 0.5f, 0.75f},
               {0.75f, 0.75f, 0.9375f}, {1.0f, 1.0f, 1.0f},      {-1.0f, 0.0f, 0.0f},
               {2.0f, 1.0f, 1.0f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(engine::apply_ease(Ease::Linear, c.t), c.linear) << c.t;
    EXPECT_FLOAT_EQ(engine::apply_ease(Ease::OutQuad, c.t), c.out_quad) << c.t;
  }
}

TEST_F(Tweens, AdvanceWithGameTimeInTheDefaultEaseUnlessTold) {
  GameObject& a = make("A");
  GameObject& b = make("B");
  Tween ta = tweens().move(a.transform(), {8, 0, 0}, 1.0f);
  Tween tb = tweens().move(b.transform(), {8, 0, 0}, 1.0f);
  tb.ease(Ease::Linear);
  EXPECT_FLOAT_EQ(ta.duration(), 1.0f);
  // Eight units times the out-quad fractions 0.4375, 0.75, 0.9375 and 1. The other object covers
  // the same way in equal steps of two, which shows that setting an ease on one handle leaves the
  // other tween alone.
  const float out_quad[] = {3.5f, 6.0f, 7.5f, 8.0f};
  const float linear[] = {2.0f, 4.0f, 6.0f, 8.0f};
  for (int i = 0; i < 4; ++i) {
    quarter();
    EXPECT_FLOAT_EQ(a.transform().position().x, out_quad[i]) << "frame " << i;
    EXPECT_FLOAT_EQ(b.transform().position().x, linear[i]) << "frame " << i;
  }
  EXPECT_FALSE(ta.active());
  EXPECT_EQ(tweens().count(), 0u);

  // A stall moves a game-time tween by the capped delta only; a real-time one by all of it.
  GameObject& c = make("C");
  Tween game = tweens().local_move(a.transform(), {0, 0, 0}, 2.0f).ease(Ease::Linear);
  Tween real = tweens().local_move(c.transform(), {4, 0, 0}, 2.0f).ease(Ease::Linear).real_time();
  // One frame of a whole second counts as 0.25 s of game time. The first tween is then an eighth
  // of its two seconds along, 8 - 1 = 7, while the real-time one is half way, at 2 of 4.
  eng->frame(1.0);
  EXPECT_FLOAT_EQ(a.transform().position().x, 7.0f);
  EXPECT_FLOAT_EQ(c.transform().position().x, 2.0f);
  EXPECT_FLOAT_EQ(game.elapsed(), 0.25f);
  EXPECT_FLOAT_EQ(real.elapsed(), 1.0f);
}

TEST_F(Tweens, MoveKindsWorkInTheirOwnSpace) {
  GameObject& parent = make("Parent");
  parent.transform().set_local_position({100, 0, 0});
  // A parent both moved and turned makes local and world results differ, so a tween that worked in
  // the wrong space would miss its target.
  parent.transform().set_local_euler_angles({0, 90, 0});
  GameObject& world_mover = make("World", &parent.transform());
  GameObject& local_mover = make("Local", &parent.transform());
  GameObject& axis_mover = make("Axis");
  GameObject& local_axis = make("LocalAxis", &parent.transform());
  local_axis.transform().set_local_position({1, 2, 3});

  tweens().move(world_mover.transform(), {0, 5, 0}, 1.0f);
  tweens().local_move(local_mover.transform(), {0, 0, 4}, 1.0f);
  tweens()
      .move_axis(axis_mover.transform(), engine::Axis::Y, 10.0f, 1.0f, false)
      .ease(Ease::Linear);
  // Only local z changes, from 3 to 7; the x and y set above must still be 1 and 2 at the end.
  tweens().move_axis(local_axis.transform(), engine::Axis::Z, 7.0f, 1.0f, true);
  quarter(2);
  // Something else moves the axis mover along x meanwhile: the tween keeps that.
  axis_mover.transform().set_position({3, axis_mover.transform().position().y, 0});
  quarter(2);

  expect_near(world_mover.transform().position(), {0, 5, 0});
  expect_near(local_mover.transform().local_position(), {0, 0, 4});
  // The parent's 90 degrees of yaw turn local +z into world +x, so 4 units along z come out as 100
  // + 4 on x.
  expect_near(local_mover.transform().position(), {104, 0, 0});
  expect_near(axis_mover.transform().position(), {3, 10, 0});
  expect_near(local_axis.transform().local_position(), {1, 2, 7});
}

TEST_F(Tweens, LocalRotateTurnsTheShortWayAndLandsOnTheAngles) {
  GameObject& o = make("O");
  Tween t = tweens().local_rotate(o.transform(), {0, 90, 0}, 1.0f).ease(Ease::Linear);
  quarter(2);
  // Half way is 45 degrees of yaw, whose forward has equal x and z parts of √0.5.
  expect_near(o.transform().forward(), {std::sqrt(0.5f), 0, std::sqrt(0.5f)});
  quarter(2);
  expect_near(o.transform().local_euler_angles(), {0, 90, 0});
  EXPECT_FALSE(t.active());

  // -260 degrees of yaw is ten degrees on from 90: the tween turns those ten, not 350.
  tweens().local_rotate(o.transform(), {0, -260, 0}, 1.0f).ease(Ease::Linear);
  quarter(2);
  expect_near(o.transform().local_euler_angles(), {0, 95, 0}, 1e-3f);
  quarter(2);
  // The end is written as the angles that were asked for, -260, not as the equal 100 that the turn
  // passes through.
  expect_near(o.transform().local_euler_angles(), {0, -260, 0});
}

TEST_F(Tweens, PauseKillAndCompletion) {
  GameObject& o = make("O");
  GameObject& p = make("P");
  int completed = 0;
  float x_at_completion = 0.0f;
  Tween paused = tweens().move(o.transform(), {4, 0, 0}, 1.0f).ease(Ease::Linear).on_complete([&] {
    ++completed;
    x_at_completion = o.transform().position().x;
  });
  int killed_completions = 0;
  Tween killed =
      tweens().move(p.transform(), {4, 0, 0}, 1.0f).on_complete([&] { ++killed_completions; });

  // One quarter of a linear second puts the first object at x = 1, the value it must still hold
  // after the pause.
  quarter();
  EXPECT_EQ(tweens().moving(), 2u);
  paused.pause();
  EXPECT_TRUE(paused.paused());
  EXPECT_TRUE(paused.active());
  killed.kill();
  EXPECT_FALSE(killed.active());
  EXPECT_EQ(tweens().moving(), 0u) << "a paused tween moves nothing";
  EXPECT_EQ(tweens().count(), 1u);
  // Read after the kill, so the later check compares with the exact place where the tween was
  // stopped.
  const float p_x = p.transform().position().x;
  quarter(4);
  EXPECT_FLOAT_EQ(o.transform().position().x, 1.0f) << "paused: stays";
  EXPECT_FLOAT_EQ(p.transform().position().x, p_x) << "killed: stays where it was";
  paused.play();
  // The pause must not have used up any time: the 0.75 s left are just these three frames, and one
  // frame fewer would leave the tween unfinished.
  quarter(3);
  EXPECT_EQ(completed, 1);
  EXPECT_FLOAT_EQ(x_at_completion, 4.0f) << "the callback sees the end value";
  EXPECT_EQ(killed_completions, 0);
  quarter(2);
  EXPECT_EQ(completed, 1) << "once";

  // A stale handle is harmless.
  paused.kill();
  paused.pause();
  // The tween has completed, so its handle refers to nothing. Calls on it can still be chained,
  // but neither the ease nor the callback may attach to any tween.
  paused.ease(Ease::Linear).on_complete([&] { ++completed; });
  Tween empty;
  empty.kill();
  EXPECT_FALSE(empty.active());
  EXPECT_EQ(tweens().count(), 0u);
}

TEST_F(Tweens, KillAllFromACompletionStopsTheRestButNotWhatItStarts) {
  GameObject& a = make("A");
  GameObject& b = make("B");
  GameObject& c = make("C");
  int b_done = 0, chained_done = 0;
  Tween chained;
  Tween before = tweens().move(b.transform(), {9, 0, 0}, 2.0f).on_complete([&] { ++b_done; });
  tweens().move(a.transform(), {1, 0, 0}, 0.5f).on_complete([&] {
    // Runs while the manager is in the middle of its update. The tween started on the next line
    // comes after the kill and so must live on, while those created before and after this one both
    // stop.
    tweens().kill_all();
    chained = tweens().move(a.transform(), {1, 5, 0}, 0.5f).on_complete([&] { ++chained_done; });
  });
  Tween after = tweens().move(c.transform(), {9, 0, 0}, 2.0f);
  quarter(2);
  EXPECT_FALSE(before.active());
  EXPECT_FALSE(after.active());
  EXPECT_TRUE(chained.active());
  const float bx = b.transform().position().x, cx = c.transform().position().x;
  // Two seconds more would be enough for both stopped tweens to arrive, so unchanged positions
  // prove that they no longer run.
  quarter(8);
  EXPECT_FLOAT_EQ(b.transform().position().x, bx);
  EXPECT_FLOAT_EQ(c.transform().position().x, cx)
      << "a tween later in the list than the completion stops as well";
  EXPECT_EQ(b_done, 0);
  EXPECT_EQ(chained_done, 1);
  expect_near(a.transform().position(), {1, 5, 0});
}

TEST_F(Tweens, ATweenWhoseTargetIsDestroyedEndsQuietly) {
  GameObject& a = make("A");
  GameObject& doomed = make("Doomed");
  GameObject& child = make("Child", &doomed.transform());
  int completions = 0;
  Tween on_child =
      tweens().move(child.transform(), {5, 0, 0}, 1.0f).on_complete([&] { ++completions; });
  // A completion earlier in the same update destroys the other target at once.
  tweens().move(a.transform(), {1, 0, 0}, 0.25f).on_complete([&] {
    // Takes the child with it. The tween on the destroyed object would have reached its end in
    // this very update, so its callback would run if the target were not checked again.
    eng->world().destroy_immediate(doomed);
  });
  Tween on_doomed =
      tweens().move(doomed.transform(), {5, 0, 0}, 0.25f).on_complete([&] { ++completions; });
  quarter();
  EXPECT_FALSE(on_doomed.active());
  quarter(4);
  EXPECT_FALSE(on_child.active());
  // Losing the target does not count as completing, so neither callback runs, not even for the
  // tween whose time was up.
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(tweens().count(), 0u);

  // Deferred destroy: the tween runs until the object is gone.
  GameObject& later = make("Later");
  Tween t = tweens().move(later.transform(), {5, 0, 0}, 1.0f);
  eng->world().destroy(later);
  quarter();
  quarter();
  EXPECT_FALSE(t.active());
  EXPECT_EQ(tweens().count(), 0u);
}

// ---- Path tweens --------------------------------------------------------------------------

TEST_F(Tweens, APathTakesLengthOverSpeedAndFollowsTheSegments) {
  GameObject& o = make("O");
  o.transform().set_position({0, 0, 0});
  // 10 units forward, then 10 to the right: 20 units at 5 units a second.
  Tween t = tweens().path(o.transform(), {{0, 0, 10}, {10, 0, 10}}, 5.0f).ease(Ease::Linear);
  // The distance from where the object stands to the first point counts too: 10 + 10 units at 5 a
  // second take 4 s.
  EXPECT_FLOAT_EQ(t.duration(), 4.0f);

  struct Sample {
    double at;  // seconds since the start
    glm::vec3 where;
    glm::vec3 forward;
  };
  // At 1.875 s the object is 9.375 units along. One unit further round the corner is (0.375, 0,
  // 10), so it faces (0.375, 0, 0.625) before normalising. At the last point nothing lies ahead,
  // and the direction of the last segment stays.
  const Sample samples[] = {
      {1.0, {0, 0, 5}, {0, 0, 1}},
      // 0.625 units before the corner the look-ahead (5% of 20 units) already sees round it.
      {1.875, {0, 0, 9.375f}, glm::normalize(glm::vec3(0.375f, 0, 0.625f))},
      {3.0, {5, 0, 10}, {1, 0, 0}},
      {4.0, {10, 0, 10}, {1, 0, 0}},
  };
  double now = 0.0;
  for (const auto& s : samples) {
    SCOPED_TRACE(testing::Message() << "t=" << s.at);
    // Steps of an eighth of a second stay under the cap on game time, and the sample times are
    // whole multiples of it. The small margin keeps rounding from adding a frame.
    for (; now < s.at - 1e-9; now += 0.125) eng->frame(0.125);
    expect_near(o.transform().position(), s.where, 1e-3f);
    expect_near(o.transform().forward(), s.forward, 1e-3f);
    expect_near(o.transform().up(), {0, 1, 0}, 1e-3f);
  }
  EXPECT_FALSE(t.active());
}

TEST_F(Tweens, APathUpASlopeKeepsItsRightSideLevel) {
  GameObject& o = make("O");
  o.transform().set_position({2, 0, 0});
  const float d = std::sqrt(0.5f);
  // Not speed-based: the number is the duration.
  Tween t =
      tweens().path(o.transform(), {{2, 10, 10}}, 2.0f, {.speed_based = false}).ease(Ease::Linear);
  EXPECT_FLOAT_EQ(t.duration(), 2.0f);
  // Two frames, because a single one of 0.5 s would be cut to 0.25 s. Together they make a quarter
  // of the duration, hence 2.5 of the 10 units on y and z.
  eng->frame(0.25);
  eng->frame(0.25);
  expect_near(o.transform().position(), {2, 2.5f, 2.5f});
  expect_near(o.transform().forward(), {0, d, d});
  expect_near(o.transform().right(), {1, 0, 0});
  // Up leans back with the slope, at a right angle to forward; the object pitches but does not
  // roll.
  expect_near(o.transform().up(), {0, d, -d});

  // No look-ahead: the rotation is left alone.
  GameObject& still = make("Still");
  still.transform().set_local_euler_angles({0, 45, 0});
  tweens().path(still.transform(), {{0, 0, 10}}, 10.0f, {.speed_based = true, .look_ahead = -1.0f});
  eng->frame(0.25);
  EXPECT_NEAR(still.transform().euler_angles().y, 45.0f, 1e-3f);
  EXPECT_GT(still.transform().position().z, 0.0f);
}

TEST_F(Tweens, PathsAtOnceEachKeepTheirOwnTrackAsLinesAreReused) {
  // The second path starts while the first runs, and the third reuses the first's line once it
  // has ended (and the room reserved for a longer track): each follows its own points.
  GameObject& a = make("A");
  GameObject& b = make("B");
  // Room for eight points is set aside first, more than any track below needs, so the reused line
  // and the reserved one are both in play.
  tweens().reserve_path(8);
  tweens().path(a.transform(), {{0, 0, 4}}, 4.0f, {.speed_based = false}).ease(Ease::Linear);
  quarter(4);
  tweens().path(b.transform(), {{8, 0, 0}}, 2.0f, {.speed_based = false}).ease(Ease::Linear);
  // The first path is now at 2 of its 4 seconds and the second at 1 of 2, so each is half way
  // along its own line.
  quarter(4);
  expect_near(a.transform().position(), {0, 0, 2});
  expect_near(b.transform().position(), {4, 0, 0});
  quarter(8);
  expect_near(a.transform().position(), {0, 0, 4});
  EXPECT_EQ(tweens().count(), 0u);
  // Starts from (0, 0, 4), where the first path ended. Three legs of 4 units in 3 s give one leg a
  // second, so the checks after one and two seconds fall on corners.
  tweens()
      .path(a.transform(), {{0, 4, 4}, {0, 4, 0}, {0, 0, 0}}, 3.0f, {.speed_based = false})
      .ease(Ease::Linear);
  tweens().path(b.transform(), {{8, 0, 8}}, 2.0f, {.speed_based = false}).ease(Ease::Linear);
  quarter(4);
  expect_near(a.transform().position(), {0, 4, 4});
  expect_near(b.transform().position(), {8, 0, 4});
  quarter(4);
  expect_near(a.transform().position(), {0, 4, 0});
  expect_near(b.transform().position(), {8, 0, 8});
}

}  // namespace
