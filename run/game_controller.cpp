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
#include "services/ads/iron_manager.h"
#include "services/analytics/td_scenes.h"

namespace KestrelQuiverfall {
namespace {
constexpr const char* kMapPrefix = "Quiverfall/Prefabs/map/Map_";
constexpr double kStartDelay = 0.5;  // real seconds between the tap and the take-off
// Arrows the pool builds a frame while the success screen stands: a run then takes none new.
constexpr std::size_t kArrowsBuiltPerFrame = 24;
// Beyond this many a map's squads keep growing the pool in the run itself: memory for arrows
// that few runs ever stick into a podium is not held for all of them.
constexpr std::size_t kMostArrowsPooled = 2048;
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

MapHelper* GameController::load_level(std::int32_t level, engine::Transform* parent) {
  std::string error;
  const std::string resource = kMapPrefix + std::to_string(level);
  engine::GameObject* created = engine().templates().instantiate(resource, parent, &error);
  // A level is built once per load: its text is read again next time rather than kept for
  // every level played.
  engine().templates().unload(resource);
  if (!created) {
    engine::log_error("game: cannot load level " + std::to_string(level) + " from " +
                      engine().content_path(resource + ".json") + ": " + error);
    return nullptr;
  }
  MapHelper* map = created->get_component<MapHelper>();
  if (!map) {
    engine::log_error("game: " + engine().content_path(resource + ".json") +
                      " has no MapHelper on its root; level not used");
    world().destroy_immediate(*created);
  }
  return map;
}

void GameController::prepare_map(std::int32_t level) {
  stop_sequence(preparing_);
  preparing_ = start_sequence(build_prepared(level));
}

engine::Sequence GameController::build_prepared(std::int32_t level) {
  if (MapHelper* old = prepared_.get()) world().destroy(old->game_object());
  prepared_ = nullptr;
  // The text first: reading and parsing a level is half of building it.
  std::string error;
  const std::string resource = kMapPrefix + std::to_string(level);
  if (!engine().templates().load(resource, &error)) co_return;  // init_map reports it
  co_await engine::next_frame();
  if (!shelf_) {
    engine::GameObject& shelf = world().create_object("PreparedMap");
    shelf.set_active(false);
    shelf_ = &shelf.transform();
  }
  prepared_ = load_level(level, shelf_.get());
  prepared_level_ = level;
  // Then the equipped skin's pool, a few arrows a frame, up to what the map's run can take.
  GamePoolController* pool = GamePoolController::Instance();
  const PlayerData* record = Holder::record();
  MapHelper* map = prepared_.get();
  if (!pool || !map) co_return;
  const std::string& item = pool->item_for_skin(record ? record->choice_arrow : 0);
  const std::size_t wanted = arrows_wanted(*map);
  for (std::size_t had = 0;;) {
    const std::size_t has =
        engine().pools().grow(pool->pool_name, item, wanted, kArrowsBuiltPerFrame);
    if (has >= wanted || has == had) break;  // enough, or the pool cannot build more
    had = has;
    co_await engine::next_frame();
  }
}

std::size_t GameController::arrows_wanted(const MapHelper& map) {
  std::size_t wanted = 0;
  if (ArrowPapaController* swarm = arrow_papa.get())
    wanted += static_cast<std::size_t>(std::max(swarm->show_arrow_full_number, 0));
  for (BaseEnemy* squad : map.game_object().get_components_in_children<BaseEnemy>(true)) {
    wanted += static_cast<std::size_t>(
        std::clamp<std::int32_t>(squad->hp, 0, static_cast<std::int32_t>(kMostArrowsPooled)));
    if (wanted >= kMostArrowsPooled) return kMostArrowsPooled;
  }
  return wanted;
}

MapHelper* GameController::take_prepared(std::int32_t level) {
  stop_sequence(preparing_);
  MapHelper* map = prepared_.get();
  prepared_ = nullptr;
  if (!map) return nullptr;
  if (prepared_level_ != level) {
    world().destroy(map->game_object());
    return nullptr;
  }
  // Off the shelf it is active for the first time: it wakes now, as a level built here would.
  map->transform().set_parent(nullptr, true);
  return map;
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
  const std::string file = engine().templates().file_of(kMapPrefix + std::to_string(wanted));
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
  MapHelper* map = take_prepared(wanted);
  if (!map) map = load_level(wanted);
  std::int32_t level = wanted;
  for (std::int32_t i = 0; !map && i < count; ++i) {
    if (i == wanted) continue;
    level = i;
    map = load_level(i);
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
