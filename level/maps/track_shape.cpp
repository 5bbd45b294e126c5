/*
 * Turns corner points into joined quadratic curves and reads them at two finenesses. The coarse
 * samples give the track's points; PlacementLine keeps a finer polyline with the running distance
 * at each point, so a distance can be turned into a place and a heading. Both work on the segments
 * already shifted by track_segments, so they share one origin.
 */
#include "level/maps/track_shape.h"

#include <cmath>

namespace KestrelQuiverfall {
namespace {

constexpr int kSamples = 10;        // the game samples t = 0.1 .. 1.0 of each segment
constexpr int kPlaceSamples = 200;  // finer, for standing things at a distance
constexpr double kLane = 1.5;       // a lane's centre, either side of the road's middle

glm::dvec2 bezier(double t, const TrackSegment& s) {
  const double u = 1.0 - t;
  return u * u * s.start + 2.0 * t * u * s.control + t * t * s.end;
}

}  // namespace

std::vector<TrackSegment> track_segments(const std::vector<glm::dvec2>& p) {
  std::vector<TrackSegment> segs;
  const size_t n = p.size();
  for (size_t k = 1; k + 1 < n; ++k) {
    // The outer ends use the first and last corners themselves, not edge middles: four corners
    // give two segments, fewer than three give none.
    const glm::dvec2 start = k == 1 ? p[0] : (p[k - 1] + p[k]) * 0.5;
    const glm::dvec2 end = k == n - 2 ? p[n - 1] : (p[k] + p[k + 1]) * 0.5;
    segs.push_back({start, p[k], end});
  }
  if (segs.empty()) return segs;
  // Taken before the loop, which moves the segment it is computed from.
  const glm::dvec2 first = bezier(1.0 / kSamples, segs.front());
  for (TrackSegment& s : segs) {
    s.start -= first;
    s.control -= first;
    s.end -= first;
  }
  return segs;
}

std::vector<glm::dvec2> track_samples(const std::vector<TrackSegment>& segments) {
  std::vector<glm::dvec2> out;
  out.reserve(segments.size() * kSamples);
  for (const TrackSegment& s : segments)
    for (int m = 1; m <= kSamples; ++m) out.push_back(bezier(m / static_cast<double>(kSamples), s));
  return out;
}

PlacementLine::PlacementLine(const std::vector<TrackSegment>& segments) {
  points_.reserve(segments.size() * kPlaceSamples + 1);
  for (const TrackSegment& s : segments)
    for (int i = 0; i < kPlaceSamples; ++i)
      points_.push_back(bezier(i / static_cast<double>(kPlaceSamples), s));
  // Each segment leaves its end to the next one's start, so only the last end is added. With no
  // segments this still leaves one point, which keeps length() valid.
  points_.push_back(segments.empty() ? glm::dvec2(0.0) : segments.back().end);
  run_.assign(1, 0.0);
  for (size_t i = 1; i < points_.size(); ++i)
    run_.push_back(run_.back() + glm::distance(points_[i - 1], points_[i]));
}

void PlacementLine::at(double d, glm::dvec2& point, double& yaw) const {
  size_t i = 1;
  while (i + 1 < run_.size() && run_[i] < d) ++i;
  if (points_.size() < 2) {
    point = points_.empty() ? glm::dvec2(0.0) : points_.front();
    yaw = 0.0;
    return;
  }
  const glm::dvec2 a = points_[i - 1], b = points_[i];
  // Not clamped: past the end it exceeds 1 and carries on along the last piece.
  const double f = (d - run_[i - 1]) / std::max(1e-9, run_[i] - run_[i - 1]);
  point = a + (b - a) * f;
  yaw = glm::degrees(std::atan2(b.x - a.x, b.y - a.y));
}

// At yaw 0 the right is +x, so 1 lane adds 1.5 to x.
glm::dvec2 beside(glm::dvec2 point, double yaw, double lanes) {
  const double rad = glm::radians(yaw);
  return point + glm::dvec2(std::cos(rad), -std::sin(rad)) * (kLane * lanes);
}

}  // namespace KestrelQuiverfall
