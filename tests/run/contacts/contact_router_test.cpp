#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/holder.h"
#include "level/arrows/base_arrow.h"
#include "level/enemies/base_enemy.h"
#include "level/game_pool_controller.h"
#include "level/podium/podium.h"
#include "level/portals/base_portal.h"
#include "platform/core/engine.h"
#include "platform/core/world.h"
#include "platform/device/vibration.h"
#include "platform/physics/physics.h"
#include "platform/pool/pool.h"
#include "platform/scene/particle_system.h"
#include "run/arrow_core_check_helper.h"
#include "run/arrow_papa_controller.h"
#include "support/game_fixture.h"

namespace {

using namespace KestrelQuiverfall;

/// The swarm, its router, one track squad, one podium step with two squads and a gate pair.
struct Rig {
  qf_test::GameFixture game;
  ArrowPapaController* swarm = nullptr;
  ArrowCoreCheckHelper* router = nullptr;
  BaseEnemy* squad = nullptr;
  Podium* step = nullptr;
  engine::GameObject* gates = nullptr;

  engine::RecordingVibration* rumble = nullptr;

  Rig() {
    rumble = &game.engine().add_service(std::make_unique<engine::RecordingVibration>());
    std::string error;
    EXPECT_TRUE(game.build_rig("level/contact_rig", error)) << error;
    game.frames(3);  // starts, and a physics step to pair the gates
    engine::World& world = game.engine().world();
    swarm = world.find_first<ArrowPapaController>();
    router = world.find_first<ArrowCoreCheckHelper>();
    squad = world.find_object("Squad")->get_component<BaseEnemy>();
    step = world.find_object("Step")->get_component<Podium>();
    gates = world.find_object("Gates");
  }
  void give(int arrows) {
    swarm->consume_arrows(swarm->Arrow_Number());
    swarm->increase_arrow(arrows);
  }
  PlayerData& record() const { return Holder::instance->player_data; }
  int coins() const { return record().coin; }
  int sounds(const std::string& name) const {
    int n = 0;
    for (const auto& s : game.audio->played) n += s == name;
    return n;
  }
};

// A squad needing H hits against N arrows: min(N, H) hits; it pays when it falls; the run goes
// on only with an arrow left.
TEST(ContactRouter, TrackFightArithmetic) {
  struct Case {
    int arrows;
    int arrows_left;
    int stuck;
    bool falls;
  } cases[] = {
      {10, 7, 3, true}, {4, 1, 3, true}, {3, 0, 3, true}, {2, 0, 2, false}, {0, 0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arrows);
    Rig rig;
    ASSERT_TRUE(rig.swarm && rig.router && rig.squad);
    rig.give(c.arrows);
    const int coins_before = rig.coins();
    rig.router->on_trigger_enemy(*rig.squad);
    EXPECT_EQ(rig.swarm->Arrow_Number(), c.arrows_left);
    EXPECT_EQ(rig.squad->stuck_arrows(), c.stuck);
    EXPECT_EQ(rig.coins() - coins_before, c.falls ? 20 : 0);
    EXPECT_EQ(rig.squad->hp <= 0, c.falls);
  }
}

TEST(ContactRouter, PodiumFightBanksThePotAndWinsOnTheStep) {
  Rig rig;
  ASSERT_TRUE(rig.swarm && rig.step);
  rig.give(5);  // first squad falls after 3, the second takes 2 (the last as the final hit)
  const int coins_before = rig.coins();
  rig.router->on_trigger_podium(*rig.step);
  EXPECT_EQ(rig.swarm->Arrow_Number(), 0);
  EXPECT_EQ(rig.step->enemy_papa->child_count(), 1);
  EXPECT_EQ(rig.coins(), coins_before)
      << "the pot is paid by the result screen, not during the fight";
  for (const auto& fx : rig.step->fireworks_effects) EXPECT_TRUE(fx->game_object().active_self());
  EXPECT_EQ(rig.sounds("step" + std::to_string(rig.step->count)), 1) << "the step's own tone";
}

TEST(ContactRouter, ClearedStepWidensTheWallAndKeepsArrows) {
  Rig rig;
  rig.give(9);
  rig.router->on_trigger_podium(*rig.step);
  EXPECT_EQ(rig.swarm->Arrow_Number(), 3);
  EXPECT_EQ(rig.step->enemy_papa->child_count(), 0);
  EXPECT_EQ(rig.swarm->pasd, 1);
  for (const auto& fx : rig.step->fireworks_effects) EXPECT_FALSE(fx->game_object().active_self());
}

TEST(ContactRouter, TakenGateIsIgnoredButStillRumbles) {
  Rig rig;
  rig.give(4);
  BasePortal& left =
      *rig.gates->transform().find("Left")->game_object().get_component<BasePortal>();
  BasePortal& right =
      *rig.gates->transform().find("Right")->game_object().get_component<BasePortal>();
  ASSERT_EQ(left.partner.get(), &right);
  // Through the routing, as the sensor's contacts arrive: +10, then X3 closed by its partner.
  rig.router->on_trigger_enter(*left.sensor());
  EXPECT_EQ(rig.swarm->Arrow_Number(), 14);
  rig.router->on_trigger_enter(*right.sensor());
  rig.router->on_trigger_enter(*left.sensor());
  EXPECT_EQ(rig.swarm->Arrow_Number(), 14);
  EXPECT_EQ(rig.sounds("increase"), 1);
  const int gate = ArrowCoreCheckHelper::kGatePulse;
  EXPECT_EQ(rig.rumble->requests, (std::vector<int>{gate, gate, gate}));

  // With vibration off nothing rumbles; a fight is felt harder than a gate.
  rig.record().vibrate_state = false;
  rig.router->on_trigger_enter(*right.sensor());
  EXPECT_EQ(rig.rumble->requests.size(), 3u);
  rig.record().vibrate_state = true;
  rig.router->on_trigger_enter(*rig.squad->my_checker);
  EXPECT_EQ(rig.rumble->requests.back(), ArrowCoreCheckHelper::kFightPulse);
  EXPECT_GT(ArrowCoreCheckHelper::kFightPulse, gate);
}

// A won run is felt as a pattern (short, short, long) after the step's own tap, and with
// vibration off not at all.
TEST(ContactRouter, TheWinIsFeltAsAPatternOnlyWithVibrationOn) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    Rig rig;
    rig.record().vibrate_state = on;
    rig.give(5);
    rig.router->on_trigger_enter(*rig.step->get_component<engine::BoxCollider>());
    rig.game.run_for(1.0);
    const int step = ArrowCoreCheckHelper::kStepPulse;
    const std::vector<int> expected =
        on ? std::vector<int>{step, step, step, 2 * ArrowCoreCheckHelper::kFightPulse}
           : std::vector<int>{};
    EXPECT_EQ(rig.rumble->requests, expected);
  }
}

// A fight is heard blow by blow after the contact: one hit per arrow taken, never the same pitch
// twice running, each squad's fall after the hits that felled it.
TEST(ContactRouter, AFightIsHeardHitByHitAndEachFallAfterItsHits) {
  Rig rig;
  rig.give(5);  // the first squad falls to 3, the second takes 2
  rig.game.audio->played.clear();
  rig.router->on_trigger_podium(*rig.step);
  EXPECT_EQ(rig.router->hits_to_hear(), 5) << "nothing heard inside the contact but the step";
  rig.game.run_for(1.0);
  std::vector<std::string> fight;
  for (const std::string& s : rig.game.audio->played)
    if (s.rfind("hit", 0) == 0 || s == "squadFall") fight.push_back(s);
  ASSERT_EQ(fight.size(), 6u);
  EXPECT_EQ(fight[3], "squadFall") << "the first squad falls after its third hit";
  for (std::size_t i = 1; i < fight.size(); ++i) EXPECT_NE(fight[i], fight[i - 1]);
}

TEST(ContactRouter, CleanupReturnsEveryStuckArrowToThePool) {
  Rig rig;
  rig.give(10);
  rig.router->on_trigger_enemy(*rig.squad);
  rig.router->on_trigger_podium(*rig.step);
  ASSERT_GT(rig.squad->stuck_arrows(), 0);
  auto* pool = GamePoolController::Instance();
  ASSERT_NE(pool, nullptr);
  for (engine::GameObject* enemy : rig.game.engine().world().find_objects_with_tag("Enemy"))
    enemy->get_component<BaseEnemy>()->clean_arrow();
  rig.swarm->clean_arrow_core();
  rig.game.frame();
  const std::string& item = pool->pool_type[0];
  EXPECT_EQ(rig.game.engine().pools().free_count(pool->pool_name, item),
            rig.game.engine().pools().total_count(pool->pool_name, item));
  EXPECT_TRUE(rig.game.engine().world().find_objects_with_tag("Enemy").empty());
}

}  // namespace
