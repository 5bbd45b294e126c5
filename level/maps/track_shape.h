#pragma once
// The road's shape from a level description's corners: curved segments through the corners,
// the points the game samples along them, and a fine line for placing things at a distance.
#include <vector>

#include <glm/glm.hpp>

namespace KestrelQuiverfall {

/// One quadratic segment on the ground plane (x, z).
struct TrackSegment {
  glm::dvec2 start, control, end;
};

/// Every pair of edges of the corner polygon makes one segment from the middle of one edge
/// round the shared corner to the middle of the next, so segments join smoothly. The whole is
/// shifted so that the first sampled point (t = 0.1 of the first segment) is the origin: the
/// swarm waits there.
std::vector<TrackSegment> track_segments(const std::vector<glm::dvec2>& corners);

/// The points the game's track samples, ten per segment (t = 0.1 .. 1.0).
std::vector<glm::dvec2> track_samples(const std::vector<TrackSegment>& segments);

/// A finely sampled line with running distance, to stand things at a distance along the road.
class PlacementLine {
 public:
  explicit PlacementLine(const std::vector<TrackSegment>& segments);
  /// The point `distance` units along the road (beyond its end: straight on) and the road's
  /// heading there in degrees about y (0 = +z).
  void at(double distance, glm::dvec2& point, double& yaw_degrees) const;
  double length() const { return run_.back(); }

 private:
  std::vector<glm::dvec2> points_;
  std::vector<double> run_;
};

/// `lanes` lane widths to the road's right (+) or left (-) of `point`, for a road heading `yaw`.
glm::dvec2 beside(glm::dvec2 point, double yaw_degrees, double lanes);

}  // namespace KestrelQuiverfall
