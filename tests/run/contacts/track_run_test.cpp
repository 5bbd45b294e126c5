/*
 * Flies complete runs on small fixture levels and checks how they end: arrows left, multiplier,
 * pot, lit steps and sounds. TrackRun puts a fixture level into the game scene, fly() starts the
 * run and steps frames until it ends or a time limit passes, and the tests then read the state
 * left behind. One long frame can be forced at a chosen moment, since contacts must come out the
 * same when much track is covered at once. The parameterized part reuses TrackRun but replaces the
 * fixture's gates with its own before flying.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/holder.h"
#include "level/enemies/base_enemy.h"
#include "level/map_helper.h"
#include "level/podium/podium.h"
#include "level/portals/base_portal.h"
#include "platform/core/engine.h"
#include "platform/scene/particle_system.h"
#include "platform/tween/tween.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"
#include "support/game_fixture.h"

namespace {

using namespace KestrelQuiverfall;

/// The game scene's pieces with a small fixture level in place of the record's map.
struct TrackRun {
  qf_test::GameFixture game;
  GameController* controller = nullptr;
  ArrowPapaController* swarm = nullptr;
  engine::GameObject* level = nullptr;

  explicit TrackRun(const std::string& fixture) {
    std::string error;
    EXPECT_TRUE(game.build_rig("level/run_rig", error)) << error;
    game.frame();
    controller = GameController::Instance();
    swarm = game.engine().world().find_first<ArrowPapaController>();
    EXPECT_TRUE(controller && swarm);
    // The rig's own map goes first, so that the fixture is the one level in the scene. The swarm
    // is initialised only after map_helper points to the new level.
    if (controller->map_helper)
      game.engine().world().destroy_immediate(controller->map_helper->game_object());
    level = game.engine().templates().instantiate("tests/level/" + fixture, nullptr, &error);
    EXPECT_NE(level, nullptr) << error;
    controller->map_helper = level->get_component<MapHelper>();
    swarm->init_arrow_papa();
    game.frame();
  }
  /// Starts the run and flies until it ends (or `limit` game seconds pass); one stall of 0.25 s
  /// is put in at `stall_at` seconds.
  void fly(double limit = 40.0, double stall_at = -1.0) {
    controller->start_game();
    game.frames(40);  // the 0.5 s start delay
    EXPECT_TRUE(controller->is_gaming);
    // Time is counted from here, after the 40 start frames, not from take-off. At 60 frames a
    // second those last about 0.67 s, so the swarm has already flown for some 0.17 s when `limit`
    // and `stall_at` begin to count.
    const double t0 = game.engine().time().time;
    bool stalled = false;
    // Running into the limit is no failure here; a test that expects an end must check is_gaming
    // itself.
    while (controller->is_gaming && game.engine().time().time - t0 < limit) {
      // A negative `stall_at` means no stall. Otherwise the first frame at or past that moment is
      // the long one, and `stalled` keeps it to one. At 8 units/s, 0.25 s is 2 units of track.
      if (!stalled && stall_at >= 0.0 && game.engine().time().time - t0 >= stall_at) {
        game.frame(0.25);
        stalled = true;
      } else {
        game.frame();
      }
    }
  }
  Podium& step(int i) {
    return *level->transform()
                .find("Podiums/Podium (" + std::to_string(i) + ")")
                ->game_object()
                .get_component<Podium>();
  }
  // True only when every firework is on. A step without fireworks counts as unlit, so an empty
  // list can't pass for a win.
  bool lit(Podium& p) {
    for (const auto& fx : p.fireworks_effects)
      if (!fx->game_object().active_self()) return false;
    return !p.fireworks_effects.empty();
  }
  int coins() const { return Holder::instance->player_data.coin; }
  int played(const std::string& name) const {
    int n = 0;
    for (const auto& s : game.audio->played) n += s == name;
    return n;
  }
};

// The gate sits 12 units in (1.5 s at 8 units/s): stalls of 0.25 s before it, on it, and after
// it must neither skip it nor take it twice.
TEST(TrackRun, WinsOnAStepWithItsMultiplierAndPot) {
  for (double stall : {-1.0, 1.3, 1.45, 1.6, 3.0}) {
    SCOPED_TRACE(stall);
    TrackRun run("run_podium_win");
    ASSERT_NE(run.level, nullptr);
    // The swarm sets out with a single arrow, so it is the gate that makes the podium fight
    // possible.
    ASSERT_EQ(run.swarm->Arrow_Number(), 1);
    run.fly(40.0, stall);
    EXPECT_FALSE(run.controller->is_gaming);
    EXPECT_EQ(run.played("increase"), 1);
    EXPECT_EQ(run.swarm->Arrow_Number(), 0);
    // Steps count from 0: the run ends on the third one, the same index whose fireworks are
    // checked below.
    EXPECT_EQ(run.controller->Magnification(), Podium::step_table[2]);
    EXPECT_EQ(run.controller->Residual(), 37);
    // The cast cuts the fraction off, so a product from 51 up to, but not including, 52 passes.
    EXPECT_EQ(static_cast<int>(run.controller->Magnification() *
                               static_cast<float>(run.controller->Residual())),
              51);
    EXPECT_TRUE(run.lit(run.step(2)));
    EXPECT_FALSE(run.lit(run.step(1)));
    EXPECT_FALSE(run.lit(run.step(3)));
    EXPECT_EQ(run.game.engine().tweens().count(), 0u) << "a won run stops every tween";
  }
}

TEST(TrackRun, ClearsEveryStepAndWinsAtTheDestination) {
  TrackRun run("run_clear_all");
  ASSERT_NE(run.level, nullptr);
  run.fly();
  EXPECT_FALSE(run.controller->is_gaming);
  // 21 steps at 2 arrows each take 42 of the 61, leaving 19. Each step also adds 5 to the pot, 105
  // in all.
  EXPECT_EQ(run.swarm->Arrow_Number(), 61 - 21 * 2);
  EXPECT_EQ(run.controller->Magnification(), 5.0f);
  EXPECT_EQ(run.controller->Residual(), 21 * 5);
  EXPECT_TRUE(run.lit(run.step(20)));
  // Clearing a step lights nothing; only the place of the win does.
  EXPECT_FALSE(run.lit(run.step(19)));
  for (int i = 0; i < 21; ++i) EXPECT_EQ(run.step(i).enemy_papa->child_count(), 0) << i;
}

TEST(TrackRun, LosesAtAReduceGateAskingForMoreThanCounted) {
  TrackRun run("run_reduce_loss");
  ASSERT_NE(run.level, nullptr);
  run.fly(20.0, 1.4);
  EXPECT_FALSE(run.controller->is_gaming);
  EXPECT_EQ(run.swarm->Arrow_Number(), 0);
  EXPECT_EQ(run.swarm->shown_arrow_count(), 0);
  EXPECT_TRUE(run.swarm->path_tween().paused())
      << "a lost run leaves the swarm paused on the track";
  EXPECT_EQ(run.controller->Magnification(), 0.0f);
  // Shows that the swarm really stopped: at 8 units/s it would pass 13 units in about 1.6 s, far
  // inside the 20 s limit.
  EXPECT_LT(run.swarm->transform().position().z, 13.0f);
}

TEST(TrackRun, LosesToATrackSquad) {
  TrackRun run("run_squad_loss");
  ASSERT_NE(run.level, nullptr);
  const int coins = run.coins();
  run.fly(20.0, 2.4);  // stall right in front of the squad at 20 units
  EXPECT_FALSE(run.controller->is_gaming);
  auto* squad =
      run.level->transform().find("Enemies/Squad (0)")->game_object().get_component<BaseEnemy>();
  // Three hits leave 2, so this squad needed five. As it never falls, it pays no coins.
  EXPECT_EQ(squad->hp, 2) << "three arrows, three hits, and nothing more";
  EXPECT_EQ(squad->stuck_arrows(), 3);
  EXPECT_EQ(run.coins(), coins);
  run.game.run_for(1.0);  // the fight is heard after the contact that fought it
  EXPECT_EQ(run.played("collision"), 0) << "the old single blow is gone";
  int hits = 0;
  // Hits are spread over several clips, hit0 to hit4, so only their sum tells how many were heard.
  for (int i = 0; i < 5; ++i) hits += run.played("hit" + std::to_string(i));
  EXPECT_EQ(hits, 3) << "one hit heard per arrow taken";
  EXPECT_EQ(run.played("squadFall"), 0) << "the squad stands";
  EXPECT_TRUE(run.swarm->path_tween().paused());
}

}  // namespace

namespace {

// Gates placed on the fixture's straight track (the swarm flies along +z); contacts of one step
// are met nearest the start first, a pair met together goes to the gate the core is in, and a
// run that has ended takes nothing more.
struct GateAt {
  const char* kind;  // template under Quiverfall/Prefabs/gate/
  // An amount to add or take away, or the factor for a multiply gate.
  int magnification;
  float x, z;
};
struct OneStepCase {
  const char* name;
  int arrows;
  std::vector<GateAt> gates;
  float core_x;  // where the core is steered, world units across the track
  int arrows_after;
  int ends;  // run_ended announcements
};

class OneStepContacts : public ::testing::TestWithParam<OneStepCase> {};

TEST_P(OneStepContacts, AreMetInTrackOrderAndOnceAfterTheEnd) {
  const OneStepCase& c = GetParam();
  // Stall frames of 0.25 s at different moments: in some, the swarm crosses both gates in one
  // physics step.
  for (double stall : {-1.0, 0.5, 0.55, 0.6, 0.65, 0.7, 0.8, 0.9}) {
    // Each stall gets a fresh run, because a finished one has spent its arrows and gates.
    SCOPED_TRACE(stall);
    using namespace KestrelQuiverfall;
    TrackRun run("run_reduce_loss");
    ASSERT_NE(run.level, nullptr);
    engine::Transform* gates = run.level->transform().find("Gates");
    ASSERT_NE(gates, nullptr);
    for (engine::Transform* old : gates->children())
      run.game.engine().world().destroy_immediate(old->game_object());
    for (const GateAt& g : c.gates) {
      std::string error;
      engine::GameObject* gate = run.game.engine().templates().instantiate(
          std::string("Quiverfall/Prefabs/gate/") + g.kind, gates, &error);
      ASSERT_NE(gate, nullptr) << error;
      // Place and value are set before any frame runs, so the gate starts with them.
      gate->transform().set_local_position({g.x, 0.0f, g.z});
      gate->get_component<BasePortal>()->magnification = g.magnification;
    }
    run.game.frames(2);  // the gates start and pair up
    // increase_arrow takes a difference, so the swarm ends up with c.arrows whatever the fixture
    // gave it.
    run.swarm->increase_arrow(c.arrows - run.swarm->Arrow_Number());
    run.swarm->update_arrow_location({c.core_x, 0.0f, 0.0f});
    int ends = 0;
    engine::Connection watch = run.controller->run_ended.connect([&ends](bool) { ++ends; });
    // 2.5 s at 8 units/s is 20 units, well past the gates at 12 and 12.8. Cases with no end leave
    // fly() through this limit.
    run.fly(2.5, stall);
    EXPECT_EQ(run.swarm->Arrow_Number(), c.arrows_after);
    EXPECT_EQ(ends, c.ends);
  }
}

// The counts tell right from wrong handling. For the pair, the right gate gives 100 * 2 = 200 and
// the left 100 + 10 = 110; taking both would give 210 or 220. With 5 arrows, a reduce of 8 met
// first ends the run at 0, while the wrong order would survive with 5 + 10 - 8 = 7. The last case
// has a second reduce 0.8 units behind the first, close enough for one long frame to cover both,
// and still expects a single announcement.
INSTANTIATE_TEST_SUITE_P(Gates, OneStepContacts,
                         ::testing::Values(OneStepCase{"PairCoreInTheRightGate",
                                                       100,
                                                       {{"IncreasePortalStatic", 10, -1.5f, 12.0f},
                                                        {"MultiplyPortalStatic", 2, 1.5f, 12.0f}},
                                                       0.08f,
                                                       200,
                                                       0},
                                           OneStepCase{"PairCoreInTheLeftGate",
                                                       100,
                                                       {{"IncreasePortalStatic", 10, -1.5f, 12.0f},
                                                        {"MultiplyPortalStatic", 2, 1.5f, 12.0f}},
                                                       -0.08f,
                                                       110,
                                                       0},
                                           OneStepCase{"ReduceBeforeIncreaseLoses",
                                                       5,
                                                       {{"ReducePortalStatic", 8, 0.3f, 12.0f},
                                                        {"IncreasePortalStatic", 10, -0.3f, 12.8f}},
                                                       0.0f,
                                                       0,
                                                       1},
                                           OneStepCase{"TwoReducesEndTheRunOnce",
                                                       5,
                                                       {{"ReducePortalStatic", 8, 0.3f, 12.0f},
                                                        {"ReducePortalStatic", 8, -0.3f, 12.8f}},
                                                       0.0f,
                                                       0,
                                                       1}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
