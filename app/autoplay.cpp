#include "app/autoplay.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "app/options.h"
#include "app/run_reporter.h"
#include "data/holder.h"
#include "level/portals/base_portal.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/pointer_input.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"
#include "run/map_helper.h"

namespace KestrelQuiverfall {

long long gate_result(int type, int m, long long n) {
  const long long cap = INT_MAX;
  switch (type) {
    case 0: return std::min(cap, n + m);                           // Increase
    case 1: return n - m;                                          // Reduce: below 0 loses the run
    case 2: return std::min(cap, n * std::max(m, 0));              // Multiply
    case 3: return m == 1 || m == 0 ? n : n - n / m;               // Division
  }
  return n;
}

struct Autoplayer::State {
  engine::Engine& engine;
  engine::ScriptedPointer& pointer;
  Options options;
  enum class Phase { Boot, WaitScene, WaitReady, Running, AfterRun, Done } phase = Phase::Boot;
  int runs_wanted = 1;
  int runs_started = 0;
  int maps_total = 0;
  bool holding = false;
  float pointer_x = 0.0f;
  int idle_frames = 0;

  State(engine::Engine& e, engine::ScriptedPointer& p, const Options& o) : engine(e), pointer(p), options(o) {}

  int proportion() const { return pointer.screen_width() / 2; }

  /// The gate to aim for: of the nearest pair ahead, the one that leaves the most arrows.
  BasePortal* choose_gate(ArrowPapaController& papa) {
    engine::Transform& swarm = papa.transform();
    struct Ahead {
      BasePortal* gate;
      float z;
    };
    std::vector<Ahead> ahead;
    for (BasePortal* gate : engine.world().find_all<BasePortal>()) {
      if (gate->Click()) continue;
      engine::Transform* sensor = gate->son ? gate->son->find("ban1") : nullptr;
      if (!sensor) continue;
      const glm::vec3 local = swarm.inverse_transform_point(sensor->position());
      if (local.z < -0.5f || local.z > 40.0f) continue;
      ahead.push_back({gate, local.z});
    }
    if (ahead.empty()) return nullptr;
    std::sort(ahead.begin(), ahead.end(), [](const Ahead& a, const Ahead& b) { return a.z < b.z; });
    const float nearest = ahead.front().z;
    BasePortal* best = nullptr;
    long long best_count = LLONG_MIN;
    for (const Ahead& a : ahead) {
      if (a.z > nearest + 3.0f) break;  // only the pair in front
      const long long result = gate_result(static_cast<int>(a.gate->type), a.gate->magnification, papa.we_have_arrow_number());
      if (result > best_count) {
        best_count = result;
        best = a.gate;
      }
    }
    return best;
  }

  void steer(ArrowPapaController& papa) {
    float target = 0.0f;
    if (BasePortal* gate = choose_gate(papa)) {
      engine::Transform* sensor = gate->son->find("ban1");
      target = papa.transform().inverse_transform_point(sensor->position()).x;
    }
    target = std::clamp(target, -2.0f, 2.0f);
    const float width = static_cast<float>(pointer.screen_width());
    const float y = static_cast<float>(pointer.screen_height()) * 0.75f;
    if (!holding) {
      pointer_x = width * 0.5f;
      pointer.down(pointer_x, y);
      holding = true;
      return;
    }
    const float core_x = papa.arrow_core->local_position().x;
    // A finger moves at most ~1/20 of the screen per frame.
    float dp = (target - core_x) * static_cast<float>(proportion()) / 4.0f;
    dp = std::clamp(dp, -width / 20.0f, width / 20.0f);
    if (pointer_x + dp < 0.0f || pointer_x + dp > width) {
      pointer.up();
      holding = false;
      return;
    }
    pointer_x += dp;
    pointer.move(pointer_x, y);
  }

  void release() {
    if (holding) pointer.up();
    holding = false;
  }
};

Autoplayer::Autoplayer(engine::Engine& engine, engine::ScriptedPointer& pointer, const Options& options)
    : state_(std::make_unique<State>(engine, pointer, options)) {
  if (options.runs) state_->runs_wanted = *options.runs;
}

Autoplayer::~Autoplayer() = default;

void Autoplayer::drive() {
  State& s = *state_;
  GameController* game = GameController::instance;
  switch (s.phase) {
    case State::Phase::Boot:
      if (Holder* holder = Holder::instance) {
        s.maps_total = holder->all_;
        if (s.options.all_levels) {
          holder->player_data.realy_level = 0;
          s.runs_wanted = std::max(1, holder->all_);
        }
      }
      s.engine.scenes().load("QuiverfallGame");
      s.phase = State::Phase::WaitScene;
      break;
    case State::Phase::WaitScene:
      if (game && game->map_helper) s.phase = State::Phase::WaitReady;
      break;
    case State::Phase::WaitReady:
      if (game && !game->is_gaming) {
        ++s.runs_started;
        game->start_game();
        s.phase = State::Phase::Running;
      }
      break;
    case State::Phase::Running:
      if (!game) break;
      if (game->is_gaming) {
        if (ArrowPapaController* papa = game->arrow_papa.get(); papa && !papa->ready_to_check_podium) s.steer(*papa);
        else s.release();
      } else if (s.runs_started > 0 && game->arrow_papa && game->arrow_papa->ready_to_check_podium == false &&
                 s.idle_frames++ < 40) {
        // still waiting for the 0.5 s start delay
      }
      break;
    case State::Phase::AfterRun:
    case State::Phase::Done:
      break;
  }
}

bool Autoplayer::finished(const RunReporter& reporter) const {
  State& s = *state_;
  if (s.phase == State::Phase::Running && reporter.runs_ended() >= s.runs_started && s.runs_started > 0 &&
      !reporter.run_under_way()) {
    s.release();
    if (reporter.runs_ended() >= s.runs_wanted) return true;
    // Next run: the next map after a win (as the success screen would), the same after a loss.
    if (GameController* game = GameController::instance) {
      if (Holder* holder = Holder::instance; holder && s.options.all_levels) {
        holder->player_data.realy_level = reporter.runs_ended() % std::max(1, holder->all_);
      }
      game->clean_arrow();
      game->init_map();
    }
    s.idle_frames = 0;
    s.phase = State::Phase::WaitReady;
  }
  return false;
}

}  // namespace KestrelQuiverfall
