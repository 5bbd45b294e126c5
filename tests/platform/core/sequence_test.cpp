// Timed sequences: each kind of wait resumes in its phase of the right frame; a sequence stops
// with its object (switched off or destroyed) and never comes back, stops through its handle,
// and may stop itself.
#include <gtest/gtest.h>

#include "platform/core/engine_harness.h"

namespace {

using engine::Sequence;
using engine::SequenceHandle;
using Lines = std::vector<std::string>;

/// Writes "update <frame>" and "fixed <frame>" so a resume can be placed within its frame.
class Clock : public engine::Component {
 public:
  Lines* log = nullptr;
  void update() override { log->push_back("update " + std::to_string(engine().time().frame)); }
  void fixed_update() override { log->push_back("fixed " + std::to_string(engine().time().frame)); }
};

Sequence wait_then_note(Lines* log, const engine::Time* time, engine::WaitAwaiter wait,
                        std::string name) {
  co_await wait;
  log->push_back(name + " " + std::to_string(time->frame));
}

Sequence note_forever(Lines* log, const engine::Time* time, std::string name) {
  for (;;) {
    co_await engine::next_frame();
    log->push_back(name + " " + std::to_string(time->frame));
  }
}

class Sequences : public testing::Test {
 protected:
  Sequences() {
    engine::GameObject& o = eng->world().create_object("Host");
    clock = &o.add_component<Clock>();
    clock->log = &log;
    host = &o;
  }
  SequenceHandle run(engine::WaitAwaiter wait, const std::string& name) {
    return clock->start_sequence(wait_then_note(&log, &eng->time(), std::move(wait), name));
  }
  SequenceHandle run_forever(const std::string& name) {
    return clock->start_sequence(note_forever(&log, &eng->time(), name));
  }
  void frame(double dt) {
    eng->frame(dt, [&] { log.push_back("render " + std::to_string(eng->time().frame)); });
  }
  std::unique_ptr<engine::Engine> eng = engine_test::make_engine();
  engine::GameObject* host = nullptr;
  Clock* clock = nullptr;
  Lines log;
};

TEST_F(Sequences, EachWaitResumesInItsPhase) {
  run(engine::next_fixed_step(), "fixed-wait");
  run(engine::end_of_frame(), "end-wait");
  bool ready = false;
  run(engine::until([&] { return ready; }), "until-wait");
  frame(1.0 / 60.0);  // frame 0: no fixed step in it
  frame(1.0 / 60.0);  // frame 1: one fixed step
  ready = true;
  frame(1.0 / 60.0);
  EXPECT_EQ(
      log, (Lines{"update 0", "render 0", "end-wait 0",  //
                  "fixed 1", "fixed-wait 1", "update 1",
                  "render 1",  // resumed in the step, after fixed_update
                  "fixed 2", "update 2", "until-wait 2", "render 2"}));  // checked after the update
}

TEST_F(Sequences, SecondsAreGameTimeUnlessReal) {
  // Frames of one real second: 0.25 s of game time each.
  run(engine::wait_seconds(0.5), "game");
  run(engine::wait_real_seconds(0.5), "real");
  run(engine::wait_seconds(0.0), "zero");
  for (int i = 0; i < 3; ++i) frame(1.0);
  Lines resumed;
  for (const auto& l : log)
    if (l.rfind("update", 0) != 0 && l.rfind("fixed", 0) != 0 && l.rfind("render", 0) != 0)
      resumed.push_back(l);
  EXPECT_EQ(resumed, (Lines{"real 0", "zero 0", "game 1"}));

  // At 60 frames a second, 0.1 s is reached in the sixth frame.
  log.clear();
  const long long from = eng->time().frame;
  run(engine::wait_seconds(0.1), "tenth");
  for (int i = 0; i < 8; ++i) frame(1.0 / 60.0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "tenth " + std::to_string(from + 5)), 1);
}

TEST_F(Sequences, StopWithTheirObjectAndDoNotComeBack) {
  const SequenceHandle h = run_forever("tick");
  frame(0.02);
  EXPECT_TRUE(eng->sequences().running(h));
  host->set_active(false);
  EXPECT_FALSE(eng->sequences().running(h));
  frame(0.02);
  host->set_active(true);
  log.clear();
  frame(0.02);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.rfind("tick", 0) == 0; }),
            0)
      << "switched back on, the sequence stays stopped";
  EXPECT_EQ(eng->sequences().count(), 0u);

  // Under a parent that goes off.
  engine::GameObject& parent = eng->world().create_object("Parent");
  host->transform().set_parent(&parent.transform());
  const SequenceHandle h2 = run_forever("tick2");
  parent.set_active(false);
  EXPECT_FALSE(eng->sequences().running(h2));

  // Destroyed: a deferred destroy stops it at the end of the frame.
  parent.set_active(true);
  const SequenceHandle h3 = run_forever("tick3");
  eng->world().destroy(*host);
  EXPECT_TRUE(eng->sequences().running(h3));
  frame(0.02);
  EXPECT_FALSE(eng->sequences().running(h3));
  EXPECT_EQ(eng->sequences().count(), 0u);
}

TEST_F(Sequences, RefusedOnAnInactiveObject) {
  engine_test::LogCapture capture;
  host->set_active(false);
  const SequenceHandle h = run(engine::next_frame(), "never");
  EXPECT_FALSE(h);
  EXPECT_TRUE(capture.any_containing("core: a sequence was started on the inactive object 'Host'"));
  host->set_active(true);
  frame(0.02);
  EXPECT_EQ(std::count(log.begin(), log.end(), "never 0"), 0);
}

TEST_F(Sequences, StopByHandleLeavesTheOthersRunning) {
  const SequenceHandle a = run_forever("a");
  const SequenceHandle b = run_forever("b");
  frame(0.02);
  clock->stop_sequence(a);
  clock->stop_sequence(a);                 // twice: harmless
  clock->stop_sequence(SequenceHandle{});  // empty: harmless
  EXPECT_FALSE(eng->sequences().running(a));
  EXPECT_TRUE(eng->sequences().running(b));
  log.clear();
  frame(0.02);
  EXPECT_EQ(log, (Lines{"fixed 1", "update 1", "b 1", "render 1"}));
}

Sequence stops_itself(engine::Component* owner, SequenceHandle* self, Lines* log) {
  co_await engine::next_frame();
  log->push_back("before stop");
  owner->stop_sequence(*self);
  log->push_back("rest of this step");  // a stop takes effect at the next wait
  co_await engine::next_frame();
  log->push_back("after stop");
}

Sequence switches_its_object_off(engine::GameObject* object, Lines* log) {
  co_await engine::next_frame();
  object->set_active(false);
  co_await engine::next_frame();
  log->push_back("after switching off");
}

TEST_F(Sequences, ASequenceCanStopItself) {
  SequenceHandle self;
  self = clock->start_sequence(stops_itself(clock, &self, &log));
  frame(0.02);
  frame(0.02);
  EXPECT_EQ(std::count(log.begin(), log.end(), "before stop"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "rest of this step"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "after stop"), 0);
  EXPECT_EQ(eng->sequences().count(), 0u);

  clock->start_sequence(switches_its_object_off(host, &log));
  frame(0.02);
  host->set_active(true);
  frame(0.02);
  EXPECT_EQ(std::count(log.begin(), log.end(), "after switching off"), 0);
  EXPECT_EQ(eng->sequences().count(), 0u);
}

TEST_F(Sequences, AWaitThatStopsAnotherSequenceStillResumesOnTime) {
  const SequenceHandle first = run(engine::end_of_frame(), "first");
  run(engine::until([&] {
        clock->stop_sequence(first);
        return true;
      }),
      "waiter");
  run(engine::next_frame(), "last");
  frame(0.02);
  EXPECT_EQ(log, (Lines{"fixed 0", "update 0", "waiter 0", "last 0", "render 0"}));
}

}  // namespace

namespace {

/// Starts a next-frame wait from inside its own update, once.
class StartsInUpdate : public engine::Component {
 public:
  Lines* log = nullptr;
  bool started_once = false;
  void update() override {
    if (started_once) return;
    started_once = true;
    start_sequence(wait_then_note(log, &engine().time(), engine::next_frame(), "next"));
  }
};

TEST(SequencesInUpdate, NextFrameStartedDuringUpdateWaitsForTheFollowingFrame) {
  auto eng = engine_test::make_engine();
  Lines log;
  auto& starter = eng->world().create_object("Starter").add_component<StartsInUpdate>();
  starter.log = &log;
  eng->frame(1.0 / 60.0);  // frame 0: the update starts the wait
  EXPECT_EQ(log, Lines{}) << "the wait began in this frame's update";
  eng->frame(1.0 / 60.0);
  EXPECT_EQ(log, (Lines{"next 1"}));
}

}  // namespace
