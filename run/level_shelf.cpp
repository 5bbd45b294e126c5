#include "run/level_shelf.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "data/holder.h"
#include "level/enemies/base_enemy.h"
#include "level/game_pool_controller.h"
#include "level/map_helper.h"
#include "level/map_theme.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/pool/pool.h"

namespace KestrelQuiverfall {
namespace {
// Objects of a level built a frame while a still screen stands: a level has 800-1000, about a
// millisecond and a half for every 300 on the test machine, so that each frame stays within its
// usual unevenness.
constexpr std::size_t kObjectsBuiltPerFrame = 120;
// Arrows the pool builds a frame while a still screen stands: a run then takes none new.
constexpr std::size_t kArrowsBuiltPerFrame = 24;
// Beyond this many a map's squads keep growing the pool in the run itself: memory for arrows
// that few runs ever stick into a podium is not held for all of them.
constexpr std::size_t kMostArrowsPooled = 2048;

/// The most arrows of the equipped skin a run of `map` can hold at once: the swarm's and one
/// stuck in a squad for each hit point of the map's squads (bounded).
std::size_t arrows_wanted(const MapHelper& map, std::size_t swarm_arrows) {
  std::size_t wanted = std::min(swarm_arrows, kMostArrowsPooled);
  for (BaseEnemy* squad : map.game_object().get_components_in_children<BaseEnemy>(true)) {
    wanted += static_cast<std::size_t>(
        std::clamp<std::int32_t>(squad->hp, 0, static_cast<std::int32_t>(kMostArrowsPooled)));
    if (wanted >= kMostArrowsPooled) return kMostArrowsPooled;
  }
  return wanted;
}

/// The map of a finished build of level `level`: null (error logged, nothing left behind) when
/// the build failed or made no map.
MapHelper* map_built(engine::Engine& engine, std::int32_t level, engine::TemplateBuild& build) {
  const std::string resource = level_resource(level);
  engine::GameObject* created = build.root();
  if (!created) {
    engine::log_error("game: cannot load level " + std::to_string(level) + " from " +
                      engine.content_path(resource + ".json") + ": " + build.error());
    return nullptr;
  }
  MapHelper* map = created->get_component<MapHelper>();
  if (!map) {
    engine::log_error("game: " + engine.content_path(resource + ".json") +
                      " has no MapHelper on its root; level not used");
    engine.world().destroy_immediate(*created);
  }
  return map;
}
}  // namespace

std::string level_resource(std::int32_t level) {
  return "Quiverfall/Prefabs/map/Map_" + std::to_string(level);
}

MapHelper* build_level(engine::Engine& engine, std::int32_t level, engine::Transform* parent) {
  std::unique_ptr<engine::TemplateBuild> build =
      engine.templates().start_build(level_resource(level), parent);
  build->step(engine::TemplateBuild::kAll);
  // A level is built once per load: its text is read again next time rather than kept for
  // every level played.
  engine.templates().unload(level_resource(level));
  return map_built(engine, level, *build);
}

LevelShelf& LevelShelf::of(engine::World& world) {
  return engine::find_or_create_persistent<LevelShelf>(world, "LevelShelf");
}

void LevelShelf::prepare(std::int32_t level, std::size_t swarm_arrows) {
  stop_sequence(building_);
  building_ = start_sequence(build(level, swarm_arrows));
}

engine::Sequence LevelShelf::build(std::int32_t level, std::size_t swarm_arrows) {
  if (MapHelper* old = prepared_.get()) world().destroy(old->game_object());
  prepared_ = nullptr;
  // Nothing in the frame that asks: a screen asks as it opens, in a frame with work of its own
  // (the start screen's is the first the program shows).
  co_await engine::next_frame();
  // The text first: reading and parsing a level is half of building it. A level that cannot be
  // read is left to the load that wants it, which reports it.
  const std::string resource = level_resource(level);
  if (!engine().templates().load(resource, nullptr)) co_return;
  co_await engine::next_frame();
  if (!shelf_) {
    engine::GameObject& shelf = world().create_object("PreparedLevel");
    shelf.set_active(false);
    shelf.transform().set_parent(&transform(), false);
    shelf_ = &shelf.transform();
  }
  {
    // The objects a few at a time: all of a level in one frame is a hitch of its own.
    std::unique_ptr<engine::TemplateBuild> objects =
        engine().templates().start_build(resource, shelf_.get());
    while (objects->step(kObjectsBuiltPerFrame) == engine::TemplateBuild::State::Building)
      co_await engine::next_frame();
    prepared_ = map_built(engine(), level, *objects);
  }
  prepared_level_ = level;
  // What is left is a frame's work each: the frame that makes the last objects also wakes the
  // level's references. The text goes as it does after any level's build (a level taken in the
  // very next frame leaves it cached until that level is built again).
  co_await engine::next_frame();
  engine().templates().unload(resource);
  co_await engine::next_frame();
  // Its theme's music is made ahead too, the piece heard now playing on.
  std::string no_theme;
  if (MapHelper* map = prepared_.get(); map && Holder::instance)
    if (std::optional<Theme> theme = MapTheme::of_map(map->game_object(), no_theme))
      Holder::instance->prepare_music(theme->music);
  co_await engine::next_frame();
  // Then the equipped skin's pool, a few arrows a frame, up to what the level's run can take.
  GamePoolController* pool = GamePoolController::Instance();
  const PlayerData* record = Holder::record();
  MapHelper* map = prepared_.get();
  if (!pool || !map) co_return;
  const std::string& item = pool->item_for_skin(record ? record->choice_arrow : 0);
  const std::size_t wanted = arrows_wanted(*map, swarm_arrows);
  for (std::size_t had = 0;;) {
    const std::size_t has =
        engine().pools().grow(pool->pool_name, item, wanted, kArrowsBuiltPerFrame);
    if (has >= wanted || has == had) break;  // enough, or the pool cannot build more
    had = has;
    co_await engine::next_frame();
  }
}

MapHelper* LevelShelf::take(std::int32_t level) {
  stop_sequence(building_);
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

}  // namespace KestrelQuiverfall
