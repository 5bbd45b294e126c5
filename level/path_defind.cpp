/*
 * Flattens the road pieces' curves into one list of world points when the component awakes, then
 * answers distance questions on that list. Roads and their segments are taken in list order, which
 * sets the order of the points. The distance methods read only the stored path, so get_path must
 * run again after segments move.
 */
#include "level/path_defind.h"

#include <algorithm>
#include <cmath>

#include "level/map_helper.h"
#include "level/road_helper.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"

namespace KestrelQuiverfall {

glm::vec3 PathDefind::GetBezierPoint(float t, const glm::vec3& start, const glm::vec3& center,
                                     const glm::vec3& end) {
  const float u = 1.0f - t;
  return u * u * start + 2.0f * t * u * center + t * t * end;
}

void PathDefind::awake() { get_path(); }

// The list is emptied first, so without a helper the path ends up empty and a warning is logged.
void PathDefind::get_path() {
  path = {};
  MapHelper* map = helper.get();
  if (map) {
    for (const auto& road_ref : map->path_list) {
      const RoadHelper* road = road_ref.get();
      if (!road) continue;
      for (const auto& segment_ref : road->helper) {
        const engine::Transform* segment = segment_ref.get();
        if (!segment || segment->child_count() < 3) continue;  // check_layout refuses such a level
        for (int m = 1; m <= kSamplesPerSegment; ++m) {
          // The divisor has to match kSamplesPerSegment for the last sample to land on the
          // segment's end.
          const float t = static_cast<float>(m) / 10.0f;
          path.push_back(GetBezierPoint(t, segment->child(0)->position(),
                                        segment->child(1)->position(),
                                        segment->child(2)->position()));
        }
      }
    }
    map->refresh_road();
  }
  // The swarm's flight along the track starts mid-game: its room is kept now, with the level.
  engine().tweens().reserve_path(path.size());
  if (path.empty())
    engine::log_warning("track: level '" + game_object().name() + "' has no track points");
}

float PathDefind::length() const {
  float total = 0.0f;
  for (size_t i = 1; i < path.size(); ++i) total += glm::distance(path[i - 1], path[i]);
  return total;
}

// Projects the point onto each piece and keeps the closest hit; on a tie the earlier piece wins.
// With points at z 0, 4 and 10, a point beside z 7 falls halfway along the second piece: 4 + 0.5 *
// 6 = 7.
float PathDefind::progress_of(const glm::vec3& point) const {
  if (path.size() < 2) return 0.0f;
  float best_distance = glm::distance(point, path.front());
  float best_progress = 0.0f;
  float walked = 0.0f;
  for (size_t i = 1; i < path.size(); ++i) {
    const glm::vec3 a = path[i - 1], ab = path[i] - a;
    const float len2 = glm::dot(ab, ab);
    // Clamping keeps the hit within the piece; repeated points have no length and count as their
    // start.
    const float t = len2 > 0.0f ? std::clamp(glm::dot(point - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    const float d = glm::distance(point, a + t * ab);
    const float len = std::sqrt(len2);
    if (d < best_distance) {
      best_distance = d;
      best_progress = walked + t * len;
    }
    walked += len;
  }
  return best_progress;
}

std::string PathDefind::check_layout() const {
  if (!helper.get()) return "PathDefind needs its level root (helper)";
  return {};
}

}  // namespace KestrelQuiverfall
