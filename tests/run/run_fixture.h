#pragma once
// The game scene with its process-wide neighbours (record holder, pool front), as the start
// scene leaves them, on the real content.
#include <gtest/gtest.h>

#include <string>

#include "data/holder.h"
#include "level/game_pool_controller.h"
#include "level/map_helper.h"
#include "level/path_defind.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/pool/pool.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"
#include "support/game_fixture.h"

namespace qf_test {

struct RunFixture : GameFixture {
  explicit RunFixture(int width = 1080, bool worker_threads = false)
      : GameFixture(7, width, 1920, worker_threads) {}

  /// Holder and pool front, as the start scene makes them.
  void boot() {
    std::string error;
    ASSERT_NE(engine().templates().instantiate("Quiverfall/Prefabs/Holder", nullptr, &error),
              nullptr)
        << error;
    ASSERT_NE(engine().templates().instantiate("Quiverfall/Prefabs/arrow/GamePoolController",
                                               nullptr, &error),
              nullptr)
        << error;
    frame();  // the pool front registers itself when it first becomes active
  }

  /// Boots, sets the starting arrows, loads the game scene and lets its first frame load the level.
  void play_scene(int arrow_increase = 1, int realy_level = 0) {
    boot();
    record().arrow_increase = arrow_increase;
    record().realy_level = realy_level;
    std::string error;
    ASSERT_TRUE(engine().scenes().load_now("QuiverfallGame", &error)) << error;
    frame();
    ASSERT_NE(controller(), nullptr);
    ASSERT_TRUE(game().map_helper) << "the level did not load";
  }

  KestrelQuiverfall::PlayerData& record() {
    return KestrelQuiverfall::Holder::instance->player_data;
  }
  KestrelQuiverfall::GameController* controller() {
    return KestrelQuiverfall::GameController::Instance();
  }
  KestrelQuiverfall::GameController& game() { return *controller(); }
  KestrelQuiverfall::ArrowPapaController& swarm() { return *game().arrow_papa; }
  engine::Transform& core() { return *swarm().arrow_core; }
  engine::BoxCollider& sensor() {
    return *core().game_object().get_component<engine::BoxCollider>();
  }

  /// Arrows of `item` lent out by the pool (taken and not given back).
  size_t lent(const std::string& item = "FishboneArrow") const {
    return eng->pools().total_count("QuiverfallGamePool", item) -
           eng->pools().free_count("QuiverfallGamePool", item);
  }
};

}  // namespace qf_test
