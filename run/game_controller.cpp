#include "run/game_controller.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "data/holder.h"
#include "level/enemies/base_enemy.h"
#include "level/game_pool_controller.h"
#include "level/map_helper.h"
#include "level/path_defind.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/pool/pool.h"
#include "platform/storage/late_content.h"
#include "run/arrow_papa_controller.h"
#include "run/level_shelf.h"
#include "services/ads/iron_manager.h"
#include "services/analytics/td_scenes.h"

namespace KestrelQuiverfall {
namespace {
constexpr double kStartDelay = 0.5;  // real seconds between the tap and the take-off
}  // namespace

GameController* GameController::instance = nullptr;

void GameController::awake() { instance = this; }

Holder* GameController::holder() {
  if (!holder_) holder_ = Holder::instance;
  return holder_.get();
}

void GameController::start() {
  // An arrow bought between runs joins the swarm waiting on the track.
  if (Holder* holder = this->holder())
    arrow_upgraded_ = holder->player_data.arrow_upgraded.connect([this] { upgrade_arrow(); });
  init_map();
}

void GameController::on_destroy() {
  if (PlayerData* record = Holder::record()) record->release_saves();
  if (instance == this) instance = nullptr;
}

void GameController::on_application_pause(bool paused) {
  // A phone may end a paused game without a word: what the run has paid so far is kept.
  if (PlayerData* record = Holder::record(); paused && record) record->write_held();
  IronManager::application_pause(engine(), paused);
}

void GameController::prepare_map(std::int32_t level) {
  const ArrowPapaController* swarm = arrow_papa.get();
  LevelShelf::of(world()).prepare(
      level, swarm ? static_cast<std::size_t>(std::max(swarm->show_arrow_full_number, 0)) : 0);
}

std::int32_t GameController::prepared_level() const {
  const LevelShelf* shelf = world().find_first<LevelShelf>();
  return shelf ? shelf->prepared_level() : -1;
}

MapHelper* GameController::prepared_map() const {
  const LevelShelf* shelf = world().find_first<LevelShelf>();
  return shelf ? shelf->prepared_map() : nullptr;
}

void GameController::init_map() {
  enemy_residual_value = 0;
  magnification = 0.0f;

  PlayerData* record = Holder::record();
  std::int32_t wanted = 0;
  if (record)
    wanted = record->realy_level;
  else
    engine::log_warning("game: no player record; loading the first level");
  // A level still on its way is waited for, not skipped: the player plays the map they are at.
  const std::string file = engine().templates().file_of(level_resource(wanted));
  if (engine::content_arriving(engine(), file, engine::Want::PlayerWaits)) {
    if (!level_arriving_) {
      level_arriving_ = true;
      engine::log_info("game: level " + std::to_string(wanted) + " is still downloading");
      start_sequence(wait_for_level(file));
    }
    return;
  }
  level_arriving_ = false;

  // The record's level first, then every other shipped level in order: a broken or missing
  // level never locks the game while another one can be played.
  const std::int32_t count = holder() ? std::max(holder()->all_, 1) : 1;
  MapHelper* map = LevelShelf::of(world()).take(wanted);
  if (!map) map = build_level(engine(), wanted);
  std::int32_t level = wanted;
  for (std::int32_t i = 0; !map && i < count; ++i) {
    if (i == wanted) continue;
    level = i;
    map = build_level(engine(), i);
  }
  if (!map) {
    no_level_ = true;
    engine::log_error("game: no level could be loaded; the game cannot go on");
    return;
  }
  no_level_ = false;
  if (level != wanted) {
    engine::log_warning("game: playing level " + std::to_string(level) + " in place of level " +
                        std::to_string(wanted));
    if (record) record->realy_level = level;
  }

  TdScenes::Instance(world()).event_custom("Map_" + std::to_string(level), "进入", "1");

  if (MapHelper* previous = map_helper.get()) previous->destroy_self();
  map_helper = map;
  if (ArrowPapaController* swarm = arrow_papa.get()) swarm->init_arrow_papa();
}

engine::Sequence GameController::wait_for_level(std::string file) {
  const std::function<bool()> come = [this, file] {
    return !engine::content_arriving(engine(), file, engine::Want::Nothing);
  };
  co_await engine::until(come);
  level_arriving_ = false;
  init_map();
}

void GameController::start_game() {
  // The finished map is still standing while the next one downloads: no run on it.
  if (level_arriving_) return;
  game_started.emit();
  start_run_ = start_sequence(active_arrow());
}

bool GameController::run_starting() const { return engine().sequences().running(start_run_); }

engine::Sequence GameController::active_arrow() {
  co_await engine::wait_real_seconds(kStartDelay);
  ArrowPapaController* swarm = arrow_papa.get();
  MapHelper* map = map_helper.get();
  PathDefind* track = map ? map->path.get() : nullptr;
  if (!swarm || !track) {
    engine::log_error("game: no swarm or no track; the run cannot start");
    co_return;
  }
  swarm->active_arrow(track->path);
  // The coins of fallen squads are saved once, when the run ends.
  if (PlayerData* record = Holder::record()) record->hold_saves();
}

void GameController::get_enemy_residual_value(int value) {
  const long long sum = static_cast<long long>(enemy_residual_value) + value;
  enemy_residual_value =
      static_cast<int>(std::clamp<long long>(sum, 0, std::numeric_limits<std::int32_t>::max()));
}

void GameController::killed_enemy_rewarded(int value, glm::vec3 where) {
  // Told first, so that the screens have the coins in the air when the record changes and the
  // counter climbs as they land.
  squad_paid.emit(where);
  if (Holder* holder = this->holder()) holder->player_data.get_coin(value);
}

void GameController::end_run(bool won) {
  is_gaming = false;
  if (PlayerData* record = Holder::record()) record->release_saves();
  run_ended.emit(won);
}

void GameController::update_magnification(float _magnification) { magnification = _magnification; }

void GameController::clean_arrow() {
  if (MapHelper* map = map_helper.get()) map->clean_arrow();
}

void GameController::upgrade_arrow() {
  if (ArrowPapaController* swarm = arrow_papa.get()) swarm->create_new_arrow();
}

}  // namespace KestrelQuiverfall
