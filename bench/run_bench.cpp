// One headless frame of a run with the largest swarm the content shows, and one level load.
#include <benchmark/benchmark.h>
#include <algorithm>

#include <memory>
#include <string>

#include "app/game_registry.h"
#include "data/holder.h"
#include "level/map_helper.h"
#include "level/path_defind.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/pointer_input.h"
#include "platform/prefs/preference_store.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"

namespace {

using KestrelQuiverfall::GameController;

struct Game {
  engine::ScriptedPointer pointer{1080, 1920};
  std::unique_ptr<engine::Engine> eng;

  Game() {
    engine::EngineConfig config;
    config.content_root = std::string(QF_SOURCE_DIR) + "/content";
    eng = std::make_unique<engine::Engine>(config);
    KestrelQuiverfall::register_game_components(eng->registry());
    eng->set_prefs(std::make_unique<engine::MemoryPreferenceStore>());
    eng->set_audio(std::make_unique<engine::RecordingAudio>());
    eng->set_pointer(&pointer);
    std::string error;
    eng->templates().instantiate("Quiverfall/Prefabs/Holder", nullptr, &error);
    eng->templates().instantiate("Quiverfall/Prefabs/arrow/GamePoolController", nullptr, &error);
    frame();
    if (!eng->scenes().load_now("QuiverfallGame", &error)) engine::log_error("bench: " + error);
    frame();
  }
  void frame() {
    pointer.begin_frame();
    eng->frame(1.0 / 60.0);
  }
  GameController& game() { return *GameController::Instance(); }
};

// The swarm at its cap of shown arrows flying the first level, steered back and forth.
void BM_RunFrameFullSwarm(benchmark::State& state) {
  Game g;
  KestrelQuiverfall::ArrowPapaController& swarm = *g.game().arrow_papa;
  swarm.increase_arrow(swarm.show_arrow_full_number + 500);
  g.game().start_game();
  for (int i = 0; i < 40; ++i) g.frame();
  g.pointer.down(540, 1200);
  g.frame();
  float x = 540.0f;
  float step = 6.0f;
  int frames = 0;
  for (auto _ : state) {
    x += step;
    if (x > 900.0f || x < 180.0f) step = -step;
    g.pointer.move(x, 1200);
    g.frame();
    // Start the flight again before the end of the track, so every frame is a flying one.
    if (++frames % 1200 == 0) {
      swarm.init_arrow_papa();
      swarm.increase_arrow(swarm.show_arrow_full_number + 500);
      swarm.active_arrow(g.game().map_helper->path->path);
    }
  }
  state.counters["shown_arrows"] = swarm.shown_arrow_count();
}
BENCHMARK(BM_RunFrameFullSwarm)->Unit(benchmark::kMicrosecond);

// init_map on a warm pool: the old level goes, a new one is built from its description and its
// track sampled; every shipped map in turn.
void BM_LevelLoad(benchmark::State& state) {
  Game g;
  int level = 0;
  const int maps = std::max(1, KestrelQuiverfall::Holder::instance->all_);
  for (auto _ : state) {
    KestrelQuiverfall::Holder::instance->player_data.realy_level = level;
    level = (level + 1) % maps;
    g.game().clean_arrow();
    g.game().init_map();
    state.PauseTiming();
    g.frame();  // the previous level is destroyed at the end of the frame
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

// The one BENCHMARK_MAIN of quiverfall_bench lives in track_bench.cpp: every bench/*.cpp is
// linked into that one program.
