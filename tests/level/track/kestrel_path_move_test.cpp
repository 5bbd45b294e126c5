/*
 * Drives an object along three waypoints and records which one it stands on after each frame,
 * under four repeat types and with eased movement. The Mover fixture builds the path and the
 * object, sets the speed, hooks the move-end callback and the log, and then calls init_path_move()
 * unless told not to. Most tests spend one idle frame before comparing arrivals() with the
 * expected names. The end count shows arrivals that the positions alone would miss.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/kestrel_path_defind.h"
#include "level/kestrel_path_move.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "support/game_fixture.h"

namespace {

using KestrelQuiverfall::KestrelMoveType;
using KestrelQuiverfall::KestrelPathDefind;
using KestrelQuiverfall::KestrelPathMove;
using KestrelQuiverfall::KestrelRepeatType;

/// Waypoints A, B, C one unit apart on x, and a mover fast enough to reach the next one every
/// frame.
struct Mover : qf_test::GameFixture {
  KestrelPathDefind* list = nullptr;
  KestrelPathMove* mover = nullptr;
  int ends = 0;
  std::vector<std::string> log_lines;
  // The sink that was active before the test, kept so the destructor can put it back.
  engine::LogSink previous;

  explicit Mover(KestrelRepeatType repeat, bool start = true) {
    engine::World& w = engine().world();
    engine::GameObject& holder = w.create_object("Waypoints");
    list = &holder.add_component<KestrelPathDefind>();
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
      engine::GameObject& p = w.create_object(names[i], &holder.transform());
      p.transform().set_local_position({static_cast<float>(i), 0, 0});
      list->pathPoints.emplace_back(&p.transform());
    }
    engine::GameObject& thing = w.create_object("Thing");
    // Off the path, so standing on A afterwards proves that init_path_move() placed the object
    // there.
    thing.transform().set_position({5, 5, 5});
    mover = &thing.add_component<KestrelPathMove>();
    mover->repeat_type = repeat;
    mover->move_type = KestrelMoveType::MoveTowards;
    // 600 units a second is 10 units per 1/60 s frame, far more than the gap of 1, and MoveTowards
    // stops at the target instead of passing it.
    mover->move_speed = 600.0f;
    mover->OnMoveEnd = [this](engine::GameObject&) { ++ends; };
    // Installed before the start, so lines logged by init_path_move() are caught too.
    previous = engine::set_log_sink(
        [this](engine::LogLevel, std::string_view line) { log_lines.emplace_back(line); });
    if (start) mover->init_path_move(list);
  }
  // The installed sink captures `this`, so it must be removed before the members go. A
  // destructor's body runs before they and the base fixture are destroyed.
  ~Mover() { engine::set_log_sink(previous); }

  /// Name of the waypoint the object stands on after each of `n` frames.
  std::vector<std::string> arrivals(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      frame();
      out.push_back(at());
    }
    return out;
  }
  std::string at() {
    const glm::vec3 p = mover->transform().position();
    // The tolerance is far smaller than the gaps, so "-" means the object is between waypoints.
    for (const auto& w : list->pathPoints)
      if (glm::distance(w->position(), p) < 1e-6f) return w->game_object().name();
    return "-";
  }
  int list_end_lines() const {
    int n = 0;
    for (const auto& l : log_lines) n += l.find("move on list end") != std::string::npos;
    return n;
  }
};

using Names = std::vector<std::string>;

TEST(WaypointMover, NoneStopsOnTheLastWaypoint) {
  Mover m(KestrelRepeatType::None);
  EXPECT_EQ(m.at(), "A") << "placed on the first waypoint";
  m.frame();  // the first frame only counts the wait down
  // The first A is an arrival too: the object already stands there, and that frame only moves the
  // target on to B.
  EXPECT_EQ(m.arrivals(5), (Names{"A", "B", "C", "C", "C"}));
  EXPECT_EQ(m.ends, 1);
  EXPECT_EQ(m.list_end_lines(), 1);
  EXPECT_FALSE(m.mover->is_move);
  EXPECT_EQ(m.mover->target->game_object().name(), "C");
}

TEST(WaypointMover, PingPongVisitsTheFarEndTwiceAndTheStartOnce) {
  Mover m(KestrelRepeatType::PingPong);
  m.frame();
  // On turning round, the end C is targeted once more, which costs a frame standing still, while
  // at A the path goes straight on to B.
  EXPECT_EQ(m.arrivals(11), (Names{"A", "B", "C", "C", "B", "A", "B", "C", "C", "B", "A"}));
  EXPECT_EQ(m.ends, 2) << "once per first arrival at C";
  EXPECT_TRUE(m.mover->is_move);
}

TEST(WaypointMover, SingleStopsWithTheStartAsItsNextTarget) {
  Mover m(KestrelRepeatType::Single);
  m.frame();
  EXPECT_EQ(m.arrivals(4), (Names{"A", "B", "C", "C"}));
  EXPECT_FALSE(m.mover->is_move);
  EXPECT_EQ(m.mover->index, 0);
  EXPECT_EQ(m.mover->target->game_object().name(), "A");
  EXPECT_EQ(m.ends, 1);
  // Setting the flag is enough to go on, because the index and target already point to A.
  m.mover->is_move = true;
  EXPECT_EQ(m.arrivals(1), (Names{"A"})) << "sent back to the start";
}

TEST(WaypointMover, SimpleRepeatJumpsBackToTheStart) {
  Mover m(KestrelRepeatType::SimpleRepeat);
  m.frame();
  // Positions are read after the frame, by which time the object is back on A, so C does not
  // appear in the list. The end count is what shows it was reached.
  EXPECT_EQ(m.arrivals(3), (Names{"A", "B", "A"})) << "arriving at C jumps to A at once";
  EXPECT_EQ(m.ends, 1);
  EXPECT_EQ(m.mover->index, 0);
  EXPECT_TRUE(m.mover->is_move);
  EXPECT_EQ(m.arrivals(3), (Names{"A", "B", "A"}));
  EXPECT_EQ(m.ends, 2);
}

TEST(WaypointMover, LerpEasesInUntilTheArrivalRadius) {
  Mover m(KestrelRepeatType::None);
  m.mover->move_type = KestrelMoveType::Lerp;
  // 30 units a second times 1/60 s gives a blend factor of 0.5.
  m.mover->move_speed = 30.0f;  // half the remaining way each 1/60 s frame
  m.frames(2);                  // idle frame, then arrival at A where it stands
  ASSERT_EQ(m.mover->target->game_object().name(), "B");
  // Seven halvings leave 1/128, about 0.0078, just outside the arrival radius of 0.005. The eighth
  // leaves about 0.0039, which counts as arrived and moves the target on to C.
  m.frames(7);
  EXPECT_EQ(m.mover->target->game_object().name(), "B") << "0.5^7 of a unit is still outside 0.005";
  EXPECT_NEAR(m.mover->now_distance, 1.0f / 128.0f, 1e-5f);
  m.frame();
  EXPECT_EQ(m.mover->target->game_object().name(), "C");
}

TEST(WaypointMover, AMoverNeverStartedStaysPut) {
  Mover m(KestrelRepeatType::PingPong, false);
  // Assigning the path alone does not start the mover: without init_path_move() the index stays at
  // -1 and the object is not placed on A.
  m.mover->path = m.list;
  m.frames(10);
  EXPECT_EQ(m.mover->transform().position(), glm::vec3(5, 5, 5));
  EXPECT_EQ(m.mover->index, -1);
  EXPECT_EQ(m.ends, 0);
}

}  // namespace
