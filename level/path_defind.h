#pragma once
// The level's track: the road pieces' quadratic segments flattened once, when the level is
// created, into 10 world points per segment.
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class MapHelper;

class PathDefind : public engine::Component {
 public:
  /// Points sampled per segment (t = 0.1 .. 1.0; a segment's own start is never sampled).
  static constexpr int kSamplesPerSegment = 10;

  /// The level root whose road pieces define the track.
  engine::Ref<MapHelper> helper;
  /// The sampled track, world units, in flight order.
  std::vector<glm::vec3> path;

  /// Rebuilds `path` from the current segment children (a new list each call).
  void get_path();
  /// Sum of the distances between consecutive points (world units).
  float length() const;
  /// How far along the track the point nearest to `point` lies (world units from the first
  /// sampled point; 0 for an empty track). Orders things by where the swarm meets them.
  float progress_of(const glm::vec3& point) const;

  void awake() override;
  std::string check_layout() const override;

 private:
  static glm::vec3 GetBezierPoint(float t, const glm::vec3& start, const glm::vec3& center,
                                  const glm::vec3& end);
  friend struct PathDefindProbe;  // lets tests reach the curve formula
};

}  // namespace KestrelQuiverfall
