/*
 * Checks a road piece's segment list and returns text describing the first problem found, so later
 * problems show only once earlier ones are cured.
 */
#include "level/road_helper.h"

namespace KestrelQuiverfall {

std::string RoadHelper::check_layout() const {
  if (helper.empty()) return "road piece '" + game_object().name() + "' has no segments";
  for (size_t i = 0; i < helper.size(); ++i) {
    const engine::Transform* segment = helper[i].get();
    if (!segment)
      return "segment " + std::to_string(i) + " of road piece '" + game_object().name() +
             "' is missing";
    // More than three children also passes; only a shortage is reported.
    if (segment->child_count() < 3)
      return "segment '" + segment->game_object().name() +
             "' needs start, control and end children";
  }
  // Empty text means the layout passed.
  return {};
}

}  // namespace KestrelQuiverfall
