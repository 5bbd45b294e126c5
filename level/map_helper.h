#pragma once
// The root of every level object: the track builder, the road pieces in driving order and the
// two end markers the podium sprint aims at.
#include <vector>

#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class PathDefind;
class RoadHelper;

class MapHelper : public engine::Component {
 public:
  /// Its world y is the swarm's height in the podium area.
  engine::Ref<engine::Transform> end_target;
  /// Its world x is the swarm's lane in the podium area; its world z ends the sprint.
  engine::Ref<engine::Transform> destination;
  engine::Ref<PathDefind> path;
  std::vector<engine::Ref<RoadHelper>> path_list;

  /// Switches the whole level off at once and destroys it over the next frames.
  void destroy_self();
  /// Every "Enemy" in the scene gives its stuck arrows back to the pool and goes.
  void clean_arrow();
  /// Copies the sampled track into the road ribbon on this object, if it has one.
  void refresh_road();

  /// Gives the map its theme's look (level/map_theme.h).
  void start() override;
  std::string check_layout() const override;
};

}  // namespace KestrelQuiverfall
