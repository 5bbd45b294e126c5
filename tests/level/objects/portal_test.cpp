/*
 * Checks gates built from test level templates: their label text, how neighbours pair up and close
 * together, and how a moving gate sweeps. build() makes a template's root and gate() picks a gate
 * under it by path; the tests then run frames and read the gate's public state. Pairing needs
 * physics steps, because neighbours find each other through their sensors, so frames must pass
 * before partner is read. Sweep timing is measured by watching the id of the current leg change.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "level/portals/base_portal.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/tween/tween.h"
#include "support/game_fixture.h"

namespace {

using KestrelQuiverfall::BasePortal;
using KestrelQuiverfall::DynamicPortal;
using KestrelQuiverfall::PortalIncreaseType;

// Returns null when the template fails to load. The message reaches the caller only if a string is
// passed in, and on success that string is overwritten as well.
engine::GameObject* build(qf_test::GameFixture& game, const std::string& resource,
                          std::string* error = nullptr) {
  std::string e;
  engine::GameObject* root = game.engine().templates().instantiate(resource, nullptr, &e);
  if (error) *error = e;
  return root;
}

// Returns a reference to the component itself, so tests can compare its address with another
// gate's partner.
BasePortal& gate(engine::GameObject& root, const char* path) {
  engine::Transform* t = root.transform().find(path);
  EXPECT_NE(t, nullptr) << path;
  return *t->game_object().get_component<BasePortal>();
}

TEST(Portal, LabelShowsSignAndNumber) {
  qf_test::GameFixture game;
  engine::GameObject* root = build(game, "tests/level/gate_pair");
  ASSERT_NE(root, nullptr);
  game.frame();
  BasePortal& left = gate(*root, "Left");
  // Division shows U+00F7, the division sign, and an increase of zero keeps its plus.
  struct Case {
    PortalIncreaseType type;
    int number;
    const char* text;
  } cases[] = {{PortalIncreaseType::Increase, 10, "+10"},
               {PortalIncreaseType::Reduce, 5, "-5"},
               {PortalIncreaseType::Multiply, 4, "X4"},
               {PortalIncreaseType::Division, 2, "\u00F72"},
               {PortalIncreaseType::Increase, 0, "+0"}};
  // label_text() works from the fields at the moment of the call, so one gate serves every case
  // and no frame is needed in between.
  for (const Case& c : cases) {
    left.type = c.type;
    left.magnification = c.number;
    EXPECT_EQ(left.label_text(), c.text);
  }
  // What the template placed is on the label once the gate is live.
  EXPECT_EQ(gate(*root, "Right").tips->text, "X3");
  EXPECT_EQ(gate(*root, "Lonely").tips->text, "-5");
}

TEST(Portal, NeighboursPairThroughTheirSensorsAndCloseTogether) {
  qf_test::GameFixture game;
  engine::GameObject* root = build(game, "tests/level/gate_pair");
  ASSERT_NE(root, nullptr);
  game.frames(3);  // the first physics step comes with the second frame
  BasePortal& left = gate(*root, "Left");
  BasePortal& right = gate(*root, "Right");
  BasePortal& lonely = gate(*root, "Lonely");
  EXPECT_EQ(left.partner.get(), &right);
  EXPECT_EQ(right.partner.get(), &left);
  EXPECT_EQ(lonely.partner.get(), nullptr);

  // One trigger marks both gates of the pair as taken and turns off both sensors, so the swarm
  // cannot take the second gate as well. The unpaired gate stays open.
  left.trigger_me();
  EXPECT_TRUE(left.Click());
  EXPECT_TRUE(right.Click());
  EXPECT_FALSE(left.sensor()->enabled());
  EXPECT_FALSE(right.sensor()->enabled());
  EXPECT_FALSE(lonely.Click());

  // A gate without a partner must close by itself, so trigger_me() has to cope with a null
  // partner.
  lonely.trigger_me();
  EXPECT_TRUE(lonely.Click());
  EXPECT_FALSE(lonely.sensor()->enabled());
}

TEST(Portal, PartnerThatIsGoneClosesOnlyItself) {
  qf_test::GameFixture game;
  engine::GameObject* root = build(game, "tests/level/gate_pair");
  ASSERT_NE(root, nullptr);
  game.frame();
  BasePortal& left = gate(*root, "Left");
  game.engine().world().destroy(gate(*root, "Right").game_object());
  // The frame lets the destruction take effect before partner is read.
  game.frame();
  EXPECT_EQ(left.partner.get(), nullptr);
  left.trigger_me();
  EXPECT_TRUE(left.Click());
  EXPECT_FALSE(left.sensor()->enabled());
}

/// Frames until the gate starts its next leg; the game seconds that took.
double until_next_leg(qf_test::GameFixture& game, const DynamicPortal& portal) {
  // Each leg has its own id, so a changed id means the gate has started the next one.
  const std::uint64_t leg = portal.current_leg().id();
  const double t0 = game.engine().time().time;
  // The cap of 600 frames is 10 s at 60 frames a second, well over the 3 s of a full leg; it ends
  // the loop if the gate gets stuck.
  for (int i = 0; i < 600 && portal.current_leg().id() == leg; ++i) game.frame();
  return game.engine().time().time - t0;
}

// The first leg runs at the sweep's speed; every later leg crosses the whole width in `time`
// and ends exactly on the far end.
TEST(Portal, SweepLegsFromEitherEndAndTheMiddle) {
  // The sweep runs from 1.5 to -1.5, 3 units in 3 s, so one unit a second. Starting at 0.75 leaves
  // 2.25 units to the low end and a first leg of 2.25 s.
  struct Case {
    float start_x;
    float first_leg;
  } cases[] = {{1.5f, 3.0f}, {0.0f, 1.5f}, {-1.5f, 0.0f}, {0.75f, 2.25f}};
  const double frame = 1.0 / 60.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start_x);
    qf_test::GameFixture game;
    std::string error;
    engine::GameObject* root =
        game.engine().templates().instantiate("tests/level/sweep_gate", nullptr, &error);
    ASSERT_NE(root, nullptr) << error;
    auto* portal = root->get_component<DynamicPortal>();
    ASSERT_NE(portal, nullptr);
    // Must come before the first frame, because the first leg is laid out there from wherever
    // `son` stands.
    portal->son->set_local_position({c.start_x, 0.0f, 0.0f});
    game.frame();  // start: the label and the first leg
    EXPECT_EQ(portal->tips->text, "\u00F72");
    if (c.first_leg > 0.0f) {
      EXPECT_FLOAT_EQ(portal->current_leg().duration(), c.first_leg);
      // The frame that started the leg ran before the measuring began, so it is added back. Time
      // moves in whole frames, hence the tolerance of one and a half.
      EXPECT_NEAR(until_next_leg(game, *portal) + frame, c.first_leg, 1.5 * frame);
    }
    // From -F the empty first leg ends within the first frame.
    EXPECT_EQ(portal->son->local_position().x, -1.5f);
    EXPECT_FLOAT_EQ(portal->current_leg().duration(), 3.0f);
    // Full legs alternate: up to 1.5, then back to -1.5, each taking the same 3 s whatever the
    // first leg was.
    EXPECT_NEAR(until_next_leg(game, *portal), 3.0, 1.5 * frame);
    EXPECT_EQ(portal->son->local_position().x, 1.5f);
    EXPECT_NEAR(until_next_leg(game, *portal), 3.0, 1.5 * frame);
    EXPECT_EQ(portal->son->local_position().x, -1.5f);
  }
}

TEST(Portal, TakenGateKeepsSweeping) {
  qf_test::GameFixture game;
  engine::GameObject* root = build(game, "tests/level/sweep_gate");
  ASSERT_NE(root, nullptr);
  auto* portal = root->get_component<DynamicPortal>();
  game.frame();
  portal->trigger_me();
  // Read after the trigger, so any change from here on is movement by a gate already taken.
  const float x0 = portal->son->local_position().x;
  game.run_for(0.5);
  EXPECT_NE(portal->son->local_position().x, x0);
}

}  // namespace
