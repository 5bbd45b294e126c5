#include "app/autoplay.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <vector>

#include "app/options.h"
#include "app/run_reporter.h"
#include "app/ui_locate.h"
#include "data/holder.h"
#include "level/enemies/base_enemy.h"
#include "level/portals/base_portal.h"
#include "platform/core/engine.h"
#include "platform/input/pointer_input.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_frame.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"
#include "screens/game_ui_controller.h"
#include "screens/upgrade_helper.h"

namespace KestrelQuiverfall {

long long gate_result(int type, int m, long long n) {
  const long long cap = INT_MAX;
  switch (type) {
    case 0:
      return std::min(cap, n + m);  // add
    case 1:
      return n - m;  // take: below 0 loses the run
    case 2:
      return std::min(cap, n * std::max(m, 0));  // multiply
    case 3:
      return m <= 1 ? n : n - n / m;  // divide
  }
  return n;
}

struct Autoplayer::State {
  struct Ahead {
    engine::Transform* aim;
    long long count;
    float z;
  };
  struct Side {
    engine::Transform* aim;
    glm::vec3 root;  // where the gate or squad stands, its row's place
    long long count;
  };
  std::vector<Ahead> ahead;
  std::vector<glm::vec3> taken;
  std::vector<Side> sides;

  engine::Engine& engine;
  engine::ScriptedPointer& pointer;
  Options options;
  enum class Phase {
    StartScreen,
    WaitGame,
    Ready,
    Running,
    Result,
    Done
  } phase = Phase::StartScreen;
  int runs_wanted = 1;
  // The last step that changed the phase: a phase held far longer than any run takes means
  // the taps do not reach the game (a screen shape it cannot lay out), and the player stops.
  Phase watched = Phase::StartScreen;
  double watched_since = 0.0;
  bool stuck = false;
  int runs_started = 0;
  int runs_claimed = 0;
  bool holding = false;
  bool tap_release = false;  // a tap went down last frame: lift it now
  float pointer_x = 0.0f;
  double wait_until = 0.0;  // game time before which the player only watches

  // Gates and squads a map may hold before the look-ahead lists grow: more than the largest.
  static constexpr std::size_t kRowRoom = 512;

  State(engine::Engine& e, engine::ScriptedPointer& p, const Options& o)
      : engine(e), pointer(p), options(o) {
    ahead.reserve(kRowRoom);
    taken.reserve(kRowRoom);
    sides.reserve(kRowRoom);
  }

  /// The singletons the player works with, looked up once per tick (scene loads replace them).
  struct Live {
    engine::Ref<Holder> holder;
    engine::Ref<GameController> game;
    engine::Ref<GameUIController> ui;
  } live;
  void refresh() {
    live.holder = Holder::instance;
    live.game = GameController::instance;
    live.ui = GameUIController::instance;
  }

  double now() const { return engine.time().time; }
  void wait(double seconds) { wait_until = now() + seconds; }

  /// Presses the element now; the release comes with the next frame (a tap).
  bool tap(engine::GameObject* object) {
    glm::vec2 p;
    if (!object || !element_pixel(*object, pointer, p)) return false;
    pointer.down(p.x, p.y);
    tap_release = true;
    return true;
  }

  /// Of the nearest row ahead (a gate pair, or a squad beside a gate), the side that leaves the
  /// most arrows; the worst player takes the one that leaves the fewest. A squad leaves the
  /// count less its hit points, and nothing (the run is lost) when it takes the last arrow.
  engine::Transform* choose_side(ArrowPapaController& papa) {
    engine::Transform& swarm = papa.transform();
    // The lists are kept from frame to frame: a player looking ahead costs no allocation.
    ahead.clear();
    taken.clear();
    sides.clear();
    const long long n = papa.we_have_arrow_number();
    // A row is done once one of its sides was taken: a gate pair closes both its gates, but a
    // squad beside a gate does not close the gate, and no player turns back for it.
    engine.world().for_each<BasePortal>([&](BasePortal& portal) {
      BasePortal* gate = &portal;
      if (gate->Click()) {
        taken.push_back(gate->transform().position());
        return;
      }
      if (engine::Transform* sensor = gate->son ? gate->son->find("ban1") : nullptr)
        sides.push_back({sensor, gate->transform().position(),
                         gate_result(static_cast<int>(gate->type), gate->magnification, n)});
    });
    engine.world().for_each<BaseEnemy>([&](BaseEnemy& enemy) {
      BaseEnemy* squad = &enemy;
      if (squad->on_podium()) return;
      if (squad->hp <= 0 || !squad->my_checker || !squad->my_checker->enabled()) {
        taken.push_back(squad->transform().position());
        return;
      }
      sides.push_back(
          {&squad->transform(), squad->transform().position(), n > squad->hp ? n - squad->hp : -1});
    });
    for (const Side& side : sides) {
      bool done = false;
      for (const glm::vec3& t : taken) done = done || glm::distance(t, side.root) < 4.0f;
      if (done) continue;
      const glm::vec3 local = swarm.inverse_transform_point(side.aim->position());
      // Far sides on a curve sit far to one side; a player aims only at what is close ahead.
      if (local.z < -0.5f || local.z > 16.0f) continue;
      ahead.push_back({side.aim, side.count, local.z});
    }
    if (ahead.empty()) return nullptr;
    std::sort(ahead.begin(), ahead.end(), [](const Ahead& a, const Ahead& b) { return a.z < b.z; });
    const bool worst = options.worst_player;
    engine::Transform* chosen = nullptr;
    long long chosen_count = 0;
    for (const Ahead& a : ahead) {
      if (a.z > ahead.front().z + 3.0f) break;  // only the row in front
      if (!chosen || (worst ? a.count < chosen_count : a.count > chosen_count)) {
        chosen = a.aim;
        chosen_count = a.count;
      }
    }
    return chosen;
  }

  void steer(ArrowPapaController& papa) {
    if (options.still_player) return;  // the start tap was the last touch
    // With nothing ahead the finger stays where it is: drifting back to the middle could
    // brush the other side of the row just passed.
    float target = papa.arrow_core ? papa.arrow_core->local_position().x : 0.0f;
    if (options.held_place) {
      target = *options.held_place;
    } else if (engine::Transform* aim = choose_side(papa)) {
      // Aim at the side as it stands now; re-aimed every frame, which follows a sweep.
      target = papa.transform().inverse_transform_point(aim->position()).x;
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
    const float core_x = papa.arrow_core ? papa.arrow_core->local_position().x : 0.0f;
    const float proportion = static_cast<float>(pointer.screen_width() / 2);
    // A finger moves at most about a twentieth of the screen in a frame.
    const float dp =
        std::clamp((target - core_x) * proportion / 4.0f, -width / 20.0f, width / 20.0f);
    if (pointer_x + dp < 0.0f || pointer_x + dp > width) {
      pointer.up();  // lift and put the finger down again in the middle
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

  /// Between runs: spend coins on the arrow track first (more arrows win more), then coins.
  bool buy_upgrade() {
    Holder* holder = live.holder.get();
    GameUIController* ui = live.ui.get();
    if (!holder || !ui) return false;
    PlayerData& record = holder->player_data;
    // The last tap bought nothing (a track at its ceiling, a refused price): stop buying, or the
    // break between runs never ends.
    const std::array<std::int32_t, 3> now{record.coin, record.arrow_increase, record.coin_increase};
    if (bought_nothing_ && now == last_buy_) return false;
    for (levelType type : {levelType::Arrow, levelType::Coin}) {
      const std::int32_t level =
          type == levelType::Arrow ? record.arrow_increase : record.coin_increase;
      if (level == INT_MAX || record.coin < record.level_consume(type)) continue;
      engine::Ref<UpgradeHelper>& button = type == levelType::Arrow ? ui->arrow : ui->coin;
      if (button && tap(&button->game_object())) {
        last_buy_ = now;
        bought_nothing_ = true;
        return true;
      }
    }
    return false;
  }
  std::array<std::int32_t, 3> last_buy_{};
  bool bought_nothing_ = false;

  void start_screen() {
    if (engine.scenes().active() != "Start") {
      phase = Phase::WaitGame;
      return;
    }
    if (engine::GameObject* button = find_path(engine.world(), "LoginCanvas", "BtnStart")) {
      if (tap(button)) phase = Phase::WaitGame;
    } else {
      engine.scenes().load("QuiverfallGame");  // a start scene with no start button
      phase = Phase::WaitGame;
    }
  }

  void ready() {
    GameController* game = live.game.get();
    GameUIController* ui = live.ui.get();
    if (!game || !game->map_helper) return;
    if (report_progress && (!ui || ui->can_start_game)) print_progress();
    // Done only once the result screen has closed: a claim by video pays when its break ends.
    if (runs_started >= runs_wanted && (!ui || ui->can_start_game)) {
      phase = Phase::Done;
      return;
    }
    if (ui) {
      if (!ui->can_start_game) return;
      if (options.buy_upgrades && buy_upgrade()) {
        wait(0.4);
        return;
      }
      engine::GameObject* touch = find_path(
          engine.world(), ui->game_object().transform().root()->game_object().name(), "TouchArea");
      if (!tap(touch)) return;
    } else {
      game->start_game();  // a game scene without its main screen
    }
    ++runs_started;
    phase = Phase::Running;
  }

  void running(const RunReporter& reporter) {
    GameController* game = live.game.get();
    if (!game) return;
    if (reporter.runs_ended() >= runs_started && !reporter.run_under_way()) {
      release();
      phase = Phase::Result;
      // Let the result screen slide in, as a player would; the video button comes in last.
      wait(options.claim_video ? 2.5 : 1.2);
      return;
    }
    ArrowPapaController* papa = game->arrow_papa.get();
    if (game->is_gaming && papa && !papa->ready_to_check_podium)
      steer(*papa);
    else
      release();
  }

  void result() {
    GameUIController* ui = live.ui.get();
    if (!ui) {
      // No result screens: go on as they would, from the map the record now points at.
      if (GameController* game = live.game.get()) {
        game->clean_arrow();
        game->init_map();
      }
      ++runs_claimed;
      phase = Phase::Ready;
      return;
    }
    if (ui->success_layer && ui->success_layer->game_object().active_in_hierarchy()) {
      engine::Transform* claim = ui->success_layer->game_object().transform().find(
          options.claim_video ? "Panel/Doub" : "Panel/Def");
      if (claim && tap(&claim->game_object())) after_result();
    } else if (ui->failed_layer && ui->failed_layer->game_object().active_in_hierarchy()) {
      engine::Transform* restart =
          ui->failed_layer->game_object().transform().find("Panel/Restart");
      if (restart && tap(&restart->game_object())) after_result();
    } else if (ui->can_start_game) {
      after_result();  // the screen closed already
    }
  }

  void after_result() {
    ++runs_claimed;
    phase = Phase::Ready;
    wait(2.0);  // the screen slides out, the buttons slide in
    report_progress = true;
  }

  /// Once the main screen is back: what the runs so far have left in the record.
  void print_progress() {
    report_progress = false;
    if (Holder* holder = live.holder.get())
      std::cerr << "autoplay: run " << runs_claimed << "/" << runs_wanted << " done; coins "
                << holder->player_data.coin << ", arrow level "
                << holder->player_data.arrow_increase << ", coin level "
                << holder->player_data.coin_increase << ", next level "
                << static_cast<long long>(holder->player_data.default_model_level) + 1 << "\n";
  }
  bool report_progress = false;
};

Autoplayer::Autoplayer(engine::Engine& engine, engine::ScriptedPointer& pointer,
                       const Options& options)
    : state_(std::make_unique<State>(engine, pointer, options)) {
  if (options.runs) state_->runs_wanted = *options.runs;
  if (options.all_levels) {
    state_->refresh();
    if (Holder* holder = state_->live.holder.get()) {
      holder->player_data.realy_level = 0;
      state_->runs_wanted = std::max(1, holder->all_);
    }
  }
}

Autoplayer::~Autoplayer() = default;

void Autoplayer::drive(const RunReporter& reporter) {
  State& s = *state_;
  s.refresh();
  if (s.tap_release) {
    s.pointer.up();
    s.tap_release = false;
    return;
  }
  constexpr double kStuckSeconds = 300.0;
  if (s.phase != s.watched) {
    s.watched = s.phase;
    s.watched_since = s.now();
  } else if (s.phase != State::Phase::Done && s.now() - s.watched_since > kStuckSeconds) {
    std::cerr << "quiverfall: autoplay made no progress for " << kStuckSeconds
              << " s of game time on a " << s.pointer.screen_width() << "x"
              << s.pointer.screen_height() << " screen; giving up\n";
    s.stuck = true;
    s.phase = State::Phase::Done;
    return;
  }
  if (s.now() < s.wait_until) return;
  switch (s.phase) {
    case State::Phase::StartScreen:
      s.start_screen();
      break;
    case State::Phase::WaitGame:
      if (GameController* game = s.live.game.get(); game && game->map_helper) {
        s.phase = State::Phase::Ready;
        s.wait(0.6);
      }
      break;
    case State::Phase::Ready:
      s.ready();
      break;
    case State::Phase::Running:
      s.running(reporter);
      break;
    case State::Phase::Result:
      s.result();
      break;
    case State::Phase::Done:
      break;
  }
}

bool Autoplayer::finished() const { return state_->phase == State::Phase::Done; }

int Autoplayer::exit_code() const { return state_->stuck ? 1 : 0; }

}  // namespace KestrelQuiverfall
