// Animators: states played by name, tracks moving the objects below the animator, and events
// calling the registered handlers when the state's time passes them (also each round of a
// loop); a broken controller file is reported, never thrown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/anim/animator.h"
#include "platform/core/engine_harness.h"

namespace {

using engine::Animator;
using engine::GameObject;

/// The handlers animation events call; each call is written down with the state's time.
class Stage : public engine::Component {
 public:
  // Time and frame are both kept, so a test can tell where in the state a handler was called and
  // in which frame.
  struct Call {
    std::string handler;
    float state_time;
    long long frame;
  };
  // In the order of the calls. Tests clear it to look at a later stretch on its own.
  std::vector<Call> calls;
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.handler);
    return out;
  }
  void on_half() { note("on_half"); }
  void on_item_in_stage() { note("on_item_in_stage"); }
  void on_begin() { note("on_begin"); }
  void on_loop() { note("on_loop"); }
  void on_late() { note("on_late"); }
  // Changes state from inside an event call. The note comes first, because play() sets the state's
  // time back to 0 and the record would then show Step's time instead of Chain's.
  void on_chain() {
    note("on_chain");
    get_component<Animator>()->play("Step");
  }

 private:
  // Reads the animator at the moment of the call, so an Animator must sit on the same object as
  // the Stage.
  void note(const char* handler) {
    calls.push_back({handler, get_component<Animator>()->state_time(), engine().time().frame});
  }
};

// Ties the names that controller events use to the methods of Stage. It has to run before a
// template with a Stage is instantiated, so both fixtures call it right after the engine is made.
void register_stage(engine::Engine& e) {
  e.registry()
      .add<Stage>("Stage")
      .handler("on_half", &Stage::on_half)
      .handler("on_item_in_stage", &Stage::on_item_in_stage)
      .handler("on_begin", &Stage::on_begin)
      .handler("on_loop", &Stage::on_loop)
      .handler("on_late", &Stage::on_late)
      .handler("on_chain", &Stage::on_chain);
}

using Names = std::vector<std::string>;

class Animators : public testing::Test {
 protected:
  void SetUp() override {
    register_stage(*eng);
    std::string error;
    podium = eng->templates().instantiate("anim_podium", nullptr, &error);
    ASSERT_NE(podium, nullptr) << error;
    animator = podium->get_component<Animator>();
    stage = podium->get_component<Stage>();
    // One frame lets the components start, so each test begins with the animator already in its
    // default state.
    eng->frame(0.25);  // starts
  }
  // 0.25 is exact in binary, so the sums land exactly on times such as 0.5 and 1.0, with no drift
  // to push an event into the next frame.
  void quarter(int n = 1) { engine_test::frames(*eng, n, 0.25); }
  // The local position, so the podium's own turning does not show in it.
  glm::vec3 top() const { return podium->transform().find("Top")->local_position(); }
  std::unique_ptr<engine::Engine> eng = engine_test::make_engine();
  GameObject* podium = nullptr;
  Animator* animator = nullptr;
  Stage* stage = nullptr;
};

TEST_F(Animators, StartsInTheDefaultStateAndPlaysStatesByName) {
  EXPECT_EQ(animator->current_state(), "Idle");
  animator->play("Step");
  EXPECT_EQ(animator->current_state(), "Step");
  // The default state counts as played, so it stands first in the history.
  EXPECT_EQ(animator->history(), (Names{"Idle", "Step"}));
  EXPECT_FLOAT_EQ(animator->state_time(), 0.0f);
  EXPECT_FALSE(animator->finished());

  // An unknown state is remembered and moves nothing.
  quarter();
  // Taken after a quarter second of Step, when Top has left its rest position. A reset by the
  // unknown state would therefore show as a change.
  const glm::vec3 before = top();
  animator->play("Nope");
  quarter(2);
  EXPECT_EQ(animator->current_state(), "Nope");
  EXPECT_TRUE(animator->finished());
  EXPECT_EQ(top(), before);
}

TEST_F(Animators, AControllerIsParsedAgainOnlyWhenItsOwnTextWasDropped) {
  // A level's text is dropped once its build is done: the squads' controllers stay as parsed.
  const auto parsed = engine::shared_controller(*eng, animator->controller, nullptr);
  ASSERT_NE(parsed, nullptr);
  // Comparing pointers tells whether a second parse took place: the same pointer means the earlier
  // result was reused.
  eng->templates().unload("anim_podium");
  EXPECT_EQ(engine::shared_controller(*eng, animator->controller, nullptr), parsed);
  eng->templates().unload(animator->controller);
  const auto again = engine::shared_controller(*eng, animator->controller, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, parsed);
  // Clearing the whole cache drops the controller's text too, so it counts like unloading it by
  // name.
  eng->templates().clear_cache();
  EXPECT_NE(engine::shared_controller(*eng, animator->controller, nullptr), again);
}

TEST_F(Animators, TheHistoryKeepsTheLatestStatesOldestFirst) {
  // Past its room the history drops the oldest: known and unknown states alike, in order.
  const std::size_t kept = Animator::kHistoryKept;
  // Every third play is the unknown state. Replaying Step while it is current adds an entry as
  // well: plays 3 and 4 are both Step, and each has its own place.
  for (std::size_t i = 0; i < kept + 3; ++i) animator->play(i % 3 == 2 ? "Nope" : "Step");
  animator->play("Idle");
  const Names history = animator->history();
  // Stops the test here on a wrong size, since the loop below indexes up to kept - 2. Its entry 0
  // is play 4 (Step) and entry 1 is play 5 (Nope).
  ASSERT_EQ(history.size(), kept);
  EXPECT_EQ(history.back(), "Idle");
  // With "Idle" at the start, kept + 5 states were played: the first of them and plays 0 .. 3
  // are gone.
  for (std::size_t k = 0; k + 1 < kept; ++k)
    EXPECT_EQ(history[k], (k + 4) % 3 == 2 ? "Nope" : "Step") << "entry " << k;
  EXPECT_EQ(animator->current_state(), "Idle");
}

TEST_F(Animators, TracksMoveTheirObjectsBetweenKeys) {
  animator->play("Step");
  // One row for each quarter second. Top rises by 2 in the first half and moves 4 along z in the
  // second, while the yaw goes evenly from 0 to 90 degrees: at 0.25 s that is y = 1 and 22.5
  // degrees. The fifth row lies past the end and repeats the fourth.
  const struct {
    glm::vec3 top;
    float yaw;
  } expected[] = {{{0, 1, 0}, 22.5f},
                  {{0, 2, 0}, 45.0f},
                  {{0, 2, 2}, 67.5f},
                  {{0, 2, 4}, 90.0f},
                  {{0, 2, 4}, 90.0f}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    quarter();
    EXPECT_NEAR(top().y, expected[i].top.y, 1e-5f);
    EXPECT_NEAR(top().z, expected[i].top.z, 1e-5f);
    // The yaw is read from the podium, which carries the animator: a track can move that object as
    // well as those below it.
    EXPECT_NEAR(podium->transform().local_euler_angles().y, expected[i].yaw, 1e-4f);
  }
  EXPECT_TRUE(animator->finished());
  EXPECT_FLOAT_EQ(animator->state_time(), 1.0f) << "a state that does not loop stops at its length";

  // Playing it again starts it over from its first keys.
  animator->play("Step");
  // No frame has run since play(), so the first keys are applied by play() itself.
  EXPECT_EQ(top(), glm::vec3(0));
}

TEST_F(Animators, EventsCallHandlersWhenTheirTimeIsPassed) {
  // The frame counter still shows this number during the next frame, so the nth frame after play()
  // is recorded as first + n - 1.
  const long long first = eng->time().frame;
  animator->play("Step");
  EXPECT_EQ(stage->names(), (Names{"on_begin"})) << "an event at 0 fires as the state starts";
  // Six frames are 1.5 s, past the state's length of 1 s, so this also shows that the events do
  // not fire again once it has ended.
  quarter(6);
  ASSERT_EQ(stage->names(), (Names{"on_begin", "on_half", "on_item_in_stage"}));
  EXPECT_EQ(stage->calls[1].frame, first + 1) << "0.5 s in: the second frame";
  EXPECT_FLOAT_EQ(stage->calls[1].state_time, 0.5f);
  // The fourth frame, in which the state reaches 1.0 s: an event is not lost when the state stops
  // in that same frame.
  EXPECT_EQ(stage->calls[2].frame, first + 3);
  // Played faster, the same events come sooner; a disabled animator holds still.
  stage->calls.clear();
  animator->speed = 2.0f;
  animator->play("Step");
  // A quarter second at double speed takes the state to 0.5 s, where on_half is due.
  quarter();
  EXPECT_EQ(stage->names(), (Names{"on_begin", "on_half"}));
  animator->set_enabled(false);
  // Four frames would carry an enabled animator well past the end. After enabling, a single frame
  // from 0.5 s to 1.0 s brings the last event, so the time was held and not made up.
  quarter(4);
  EXPECT_EQ(stage->names(), (Names{"on_begin", "on_half"}));
  animator->set_enabled(true);
  quarter();
  EXPECT_EQ(stage->names(), (Names{"on_begin", "on_half", "on_item_in_stage"}));
}

TEST_F(Animators, ALoopFiresItsEventsEveryRound) {
  GameObject& light = podium->transform().find("Light")->game_object();
  animator->play("Blink");
  std::vector<bool> lit;
  for (int i = 0; i < 8; ++i) {
    // Steps of an eighth give four samples a round. The fourth falls on 0.5 s, which is already
    // time 0 of the next round, so the light is on again there.
    engine_test::frames(*eng, 1, 0.125);
    lit.push_back(light.active_self());
  }
  // Two rounds of half a second: lit for the first quarter of each.
  EXPECT_EQ(lit, (std::vector<bool>{true, false, false, true, true, false, false, true}));
  // The first on_loop comes from play() and the last from the wrap at exactly 1.0 s, which is why
  // there are three of them for two rounds.
  EXPECT_EQ(stage->names(), (Names{"on_loop", "on_late", "on_loop", "on_late", "on_loop"}));

  // A frame longer than a round still fires each round's events.
  stage->calls.clear();
  animator->speed = 4.0f;  // one quarter-second frame: two rounds
  quarter();
  // The round's start at time 0 has already fired, so the list opens with on_late and closes with
  // the start of the round after.
  EXPECT_EQ(stage->names(), (Names{"on_late", "on_loop", "on_late", "on_loop"}));
  EXPECT_NEAR(animator->state_time(), 0.0f, 1e-5f);
}

TEST_F(Animators, AHandlerThatPlaysAnotherStateEndsTheRestOfTheFrame) {
  animator->play("Chain");
  quarter();
  // on_begin is called within on_chain, because play() fires Step's event at 0 at once.
  EXPECT_EQ(stage->names(), (Names{"on_chain", "on_begin"}))
      << "Chain's later event at the same time is not fired";
  EXPECT_EQ(animator->current_state(), "Step");
  // What was left of the frame is not carried over into the new state, so Step needs two full
  // quarters to reach on_half.
  EXPECT_FLOAT_EQ(animator->state_time(), 0.0f);
  quarter(2);
  EXPECT_EQ(stage->names(), (Names{"on_chain", "on_begin", "on_half"}));
}

// ---- Broken controller files --------------------------------------------------------------

class BrokenControllers : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's files.
    dir = std::filesystem::temp_directory_path() / ("qf_anim_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    eng = engine_test::make_engine(dir.string());
    register_stage(*eng);
  }
  // Runs after a failed assertion too, so no files are left behind. The engine is destroyed later,
  // with the fixture.
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::unique_ptr<engine::Engine> eng;
};

TEST_F(BrokenControllers, AreReportedWithTheFileNamedAndNeverThrow) {
  // Each case pairs a controller text with a word its message must hold, so that the message
  // points at the faulty part and not just at the file.
  const struct {
    const char* text;
    const char* mentions;
  } cases[] = {
      {R"({ "states": [] })", "states"},
      {R"({ "states": { "A": 5 } })", "state 'A'"},
      {R"({ "states": { "A": { "length": "long" } } })", "length"},
      {R"({ "states": { "A": { "loop": 1 } } })", "loop"},
      {R"({ "states": { "A": { "tracks": 3 } } })", "tracks"},
      {R"({ "states": { "A": { "tracks": [ 7 ] } } })", "track"},
      {R"({ "states": { "A": { "tracks": [ { "path": 1, "property": "position" } ] } } })",
       "track"},
      {R"({ "states": { "A": { "tracks": [ { "property": "colour" } ] } } })", "colour"},
      {R"({ "states": { "A": { "tracks": [ { "property": "position", "keys": [[0, "x", 0, 0]] } ] } } })",
       "key"},
      {R"({ "states": { "A": { "tracks": [ { "property": "position", "keys": [[0, 1, 2]] } ] } } })",
       "key"},
      {R"({ "states": { "A": { "events": [ { "time": 0 } ] } } })", "event"},
      {R"({ "states": { "A": { "events": [ { "time": "soon", "handler": "h" } ] } } })", "event"},
      {R"({ "states": { "A": { "events": [ { "handler": 4 } ] } } })", "event"},
      {R"({ "default": 3, "states": {} })", "default"},
      {R"({ "states": { )", "JSON"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A name of its own for each case, so no earlier text can be read in its place. The number is
    // the case's position in the table, and broken_2 is used again below.
    const std::string name = "broken_" + std::to_string(n++);
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the load reads it.
    std::ofstream(dir / (name + ".json")) << c.text;
    std::string error;
    EXPECT_EQ(engine::load_controller(*eng, name, &error), nullptr);
    // rfind with position 0 can match only at the very start, so this tests the prefix.
    EXPECT_EQ(error.rfind("anim: ", 0), 0u) << error;
    EXPECT_NE(error.find(name + ".json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
  std::string error;
  EXPECT_EQ(engine::load_controller(*eng, "missing", &error), nullptr);
  EXPECT_NE(error.find("missing.json"), std::string::npos) << error;

  // A template whose animator names a broken controller does not load, and says why.
  std::ofstream(dir / "with_animator.json")
      << R"({ "name": "Podium", "components": [ { "component": "Animator", "controller": "broken_2" } ] })";
  EXPECT_EQ(eng->templates().instantiate("with_animator", nullptr, &error), nullptr);
  EXPECT_NE(error.find("broken_2.json"), std::string::npos) << error;
  EXPECT_NE(error.find("Podium"), std::string::npos) << error;
  // The failed load must leave no half-built Podium in the world.
  EXPECT_EQ(eng->world().object_count(), 0u);
}

}  // namespace
