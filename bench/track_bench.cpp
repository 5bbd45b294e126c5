// What the track costs at its worst: the largest swarm against the strongest squad in one
// contact, and a physics step where the most colliders crowd together.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/game_registry.h"
#include "level/enemies/base_enemy.h"
#include "level/map_helper.h"
#include "level/podium/podium.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/prefs/preference_store.h"
#include "run/arrow_core_check_helper.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"

namespace {

using namespace KestrelQuiverfall;

std::unique_ptr<engine::Engine> make_run_engine() {
  engine::EngineConfig config;
  config.content_root = std::string(QF_SOURCE_DIR) + "/content";
  auto eng = std::make_unique<engine::Engine>(config);
  eng->templates().mount("tests", std::string(QF_SOURCE_DIR) + "/tests/fixtures");  // the run rig
  register_game_components(eng->registry());
  eng->set_prefs(std::make_unique<engine::MemoryPreferenceStore>());
  eng->set_audio(std::make_unique<engine::RecordingAudio>());
  return eng;
}

/// The game scene's pieces (record, pool, controller, swarm with its router) and the first map.
bool build_rig(engine::Engine& eng) {
  std::string error;
  const nlohmann::json* rig = eng.templates().load("tests/level/run_rig", &error);
  if (!rig || !eng.templates().instantiate_entries((*rig)["objects"], "run_rig", &error)) {
    engine::log_error("bench: " + error);
    return false;
  }
  eng.frame(1.0 / 60.0);
  return true;
}

// The strongest squad the levels place (a lieutenant squad of 45) against a swarm far larger
// than the shown cap, so every hit also moves a pooled arrow.
void BM_WorstTrackFight(benchmark::State& state) {
  auto eng = make_run_engine();
  if (!build_rig(*eng)) return state.SkipWithError("rig did not load");
  auto* swarm = eng->world().find_first<ArrowPapaController>();
  auto* router = eng->world().find_first<ArrowCoreCheckHelper>();
  const nlohmann::json squad = {{"template", "Quiverfall/Prefabs/enemy/EnemyLieutenants"},
                                {"components", {{{"component", "EnemyLieutenants"}, {"hp", 45}}}}};
  const int arrows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::string error;
    engine::GameObject* enemy = eng->templates().instantiate_entry(squad, "bench", nullptr, &error);
    swarm->consume_arrows(swarm->Arrow_Number());
    swarm->increase_arrow(arrows);
    auto* target = enemy->get_component<BaseEnemy>();
    state.ResumeTiming();
    router->on_trigger_enemy(*target);
    state.PauseTiming();
    target->clean_arrow();
    eng->frame(1.0 / 60.0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WorstTrackFight)->Arg(46)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The whole staircase of the last map in one podium contact: every squad on every step.
void BM_WorstPodiumClimb(benchmark::State& state) {
  auto eng = make_run_engine();
  if (!build_rig(*eng)) return state.SkipWithError("rig did not load");
  auto* swarm = eng->world().find_first<ArrowPapaController>();
  auto* router = eng->world().find_first<ArrowCoreCheckHelper>();
  for (auto _ : state) {
    state.PauseTiming();
    std::string error;
    engine::GameObject* map =
        eng->templates().instantiate("Quiverfall/Prefabs/map/Map_2", nullptr, &error);
    swarm->consume_arrows(swarm->Arrow_Number());
    swarm->increase_arrow(100000);
    std::vector<Podium*> steps;
    for (int i = 0; i < 21; ++i)
      steps.push_back(map->transform()
                          .find("Podiums/Podium (" + std::to_string(i) + ")")
                          ->game_object()
                          .get_component<Podium>());
    state.ResumeTiming();
    for (Podium* step : steps) router->on_trigger_podium(*step);
    state.PauseTiming();
    for (engine::GameObject* e : eng->world().find_objects_with_tag("Enemy"))
      e->get_component<BaseEnemy>()->clean_arrow();
    eng->world().destroy(*map);
    eng->frame(1.0 / 60.0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WorstPodiumClimb)->Unit(benchmark::kMicrosecond);

// One physics step of the busiest map with the swarm riding through a sweeping gate pair.
void BM_PhysicsStepBusiestTrack(benchmark::State& state) {
  auto eng = make_run_engine();
  if (!build_rig(*eng)) return state.SkipWithError("rig did not load");
  auto* controller = GameController::Instance();
  auto* swarm = eng->world().find_first<ArrowPapaController>();
  if (controller->map_helper) eng->world().destroy_immediate(controller->map_helper->game_object());
  std::string error;
  engine::GameObject* map =
      eng->templates().instantiate("Quiverfall/Prefabs/map/Map_2", nullptr, &error);
  if (!map) return state.SkipWithError(error.c_str());
  controller->map_helper = map->get_component<MapHelper>();
  swarm->init_arrow_papa();
  swarm->increase_arrow(320);  // a full ring layout, so the sensor is at its widest
  eng->frame(1.0 / 60.0);
  engine::Transform* gate = map->transform().find("Gates/Pair (2) L");
  const glm::vec3 at = gate ? gate->position() : glm::vec3(0.0f);
  float z = -2.0f;
  for (auto _ : state) {
    state.PauseTiming();
    z = z > 2.0f ? -2.0f : z + 0.16f;
    swarm->transform().set_position(at + glm::vec3(1.5f, 0.0f, z));
    state.ResumeTiming();
    eng->physics().step();
  }
  state.counters["colliders"] = static_cast<double>(eng->physics().collider_count());
}
BENCHMARK(BM_PhysicsStepBusiestTrack)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
