#include "level/map_helper.h"

#include "level/enemies/base_enemy.h"
#include "level/map_theme.h"
#include "level/path_defind.h"
#include "level/road_helper.h"
#include "platform/core/world.h"
#include "platform/scene/mesh_renderer.h"

namespace KestrelQuiverfall {

void MapHelper::destroy_self() { world().destroy_gradually(game_object()); }

void MapHelper::clean_arrow() {
  for (engine::GameObject* object : world().find_objects_with_tag("Enemy"))
    if (BaseEnemy* enemy = object->get_component<BaseEnemy>()) enemy->clean_arrow();
}

void MapHelper::refresh_road() {
  engine::RibbonRenderer* road = get_component<engine::RibbonRenderer>();
  const PathDefind* track = path.get();
  if (!road || !track) return;
  road->points.clear();
  // The road also runs back to the very start of the first segment, so that it lies under the
  // waiting swarm and in front of the camera rather than beginning at the swarm's feet.
  if (!path_list.empty() && path_list.front() && !path_list.front()->helper.empty())
    if (const engine::Transform* first = path_list.front()->helper.front().get();
        first && first->child_count() > 0)
      road->points.push_back(first->child(0)->position());
  road->points.insert(road->points.end(), track->path.begin(), track->path.end());
  road->version += 1;
}

void MapHelper::start() { MapTheme::apply_to_map(game_object()); }

std::string MapHelper::check_layout() const {
  if (!path.get()) return "MapHelper needs its track (path)";
  if (!end_target.get() || !destination.get())
    return "MapHelper needs both end markers (end_target, destination)";
  if (path_list.empty()) return "MapHelper has no road pieces (path_list)";
  for (size_t i = 0; i < path_list.size(); ++i)
    if (!path_list[i].get()) return "road piece " + std::to_string(i) + " of path_list is missing";
  return {};
}

}  // namespace KestrelQuiverfall
