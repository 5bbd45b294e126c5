/*
 * Sets trees, bushes and rocks in two rows, a near and a far one, on both sides of the road. The
 * track is held twice: cut fine for the distance test, and lengthened straight along +z as a guide
 * line that carries the rows past the podium. A walk along the guide draws a model, size, offset
 * and turn for each spot, then drops the spot if it would touch the road or the podium. Every draw
 * comes from one seeded generator, so adding, removing or reordering a draw changes all the
 * scenery after it.
 */
#include "level/maps/map_scenery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace KestrelQuiverfall {
namespace {

// Measured from the road's middle, 4.9 in all, before the model's own radius is added.
constexpr double kRoadClear = 7.0 / 2 + 1.4;  // the ribbon's white edge and a verge stay bare
constexpr double kDenseStep = 0.5;            // the road cut this fine for distance tests

// Spacing is the average step along the road; the other two bound the offset from the road's
// middle.
struct Row {
  double spacing, nearest, farthest;
};
constexpr Row kRows[2] = {{4.5, 5.2, 8.0}, {6.0, 9.0, 16.0}};

struct ModelSize {
  // Footprint is the radius at scale 1, so a TreePine at 1.5 needs 1.5 units of its own.
  const char* name;
  double footprint, smallest, largest;
  bool shadow;
};
constexpr ModelSize kModels[] = {{"TreeRound", 1.0, 0.9, 1.35, true},
                                 {"TreePine", 1.0, 0.9, 1.5, true},
                                 {"Bush", 0.8, 0.8, 1.3, true},
                                 {"Rock", 0.9, 0.7, 1.4, false}};

const ModelSize* size_of(const std::string& model) {
  for (const ModelSize& m : kModels)
    if (model == m.name) return &m;
  return nullptr;
}

/// The same numbers on every platform for the same seed (the standard distributions differ
/// between libraries).
class Seeded {
 public:
  explicit Seeded(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // The top 53 bits, divided by 2 to the 53rd, give a fraction from 0 up to but not including 1.
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
  }
  size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }

 private:
  // Unsigned wrap-around is part of the sequence: the state moves on by a fixed step and only the
  // returned copy is mixed.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t state_;
};

double round_to(double v, double unit) { return std::round(v / unit) * unit; }

}  // namespace

bool is_scenery_model(const std::string& model) { return size_of(model) != nullptr; }

nlohmann::json scenery_objects(unsigned seed, const std::vector<glm::dvec2>& track,
                               double podium_length, const SceneryMix& near,
                               const SceneryMix& far) {
  nlohmann::json objects = nlohmann::json::array();
  // The front() and back() calls below need at least one point.
  if (track.empty()) return objects;
  Seeded rng(seed);
  std::vector<glm::dvec2> dense{track.front()};
  for (size_t i = 1; i < track.size(); ++i) {
    const glm::dvec2 a = track[i - 1], b = track[i];
    // At least one piece, so repeated points do not divide by zero; a stretch of 1.2 becomes 3
    // pieces of 0.4.
    const int n = std::max(1, static_cast<int>(std::ceil(glm::distance(a, b) / kDenseStep)));
    for (int k = 1; k <= n; ++k) dense.push_back(a + (b - a) * (k / static_cast<double>(n)));
  }
  const glm::dvec2 end = track.back();
  // Only the guide is lengthened, not the dense points: the podium area is kept bare by its own
  // rectangle in clear_of_road.
  std::vector<glm::dvec2> guide = track;
  for (int d = 1; d < static_cast<int>(podium_length) + 12; ++d)
    guide.push_back(end + glm::dvec2(0, d));
  std::vector<double> run{0.0};
  for (size_t i = 1; i < guide.size(); ++i)
    run.push_back(run.back() + glm::distance(guide[i - 1], guide[i]));

  auto clear_of_road = [&](glm::dvec2 p, double radius) {
    const double reach = (kRoadClear + radius) * (kRoadClear + radius);
    for (const glm::dvec2& q : dense) {
      const glm::dvec2 d = p - q;
      if (d.x * d.x + d.y * d.y < reach) return false;
    }
    // The rectangle runs from 2 before the track's end to 12 past the podium; the model's radius
    // widens it only sideways.
    const bool on_podium = end.y - 2.0 < p.y && p.y < end.y + podium_length + 12 &&
                           std::abs(p.x - end.x) < kPodiumClear + radius;
    return !on_podium;
  };
  size_t k = 1;
  for (int r = 0; r < 2; ++r) {
    const Row& row = kRows[r];
    // A model is listed once per unit of weight, so weights 3 and 1 give it three picks in four;
    // unknown models and weights below 1 add nothing.
    std::vector<const ModelSize*> names;
    for (const auto& [model, weight] : r == 0 ? near : far)
      if (const ModelSize* m = size_of(model))
        for (int w = 0; w < weight; ++w) names.push_back(m);
    if (names.empty()) continue;
    for (int side : {-1, 1}) {
      double walked = rng.uniform(0, row.spacing);
      // The walk starts again near 0 for each side, so the index must too; within a side it only
      // moves forward.
      k = 1;
      while (walked < run.back()) {
        while (k + 1 < run.size() && run[k] < walked) ++k;
        const glm::dvec2 a = guide[k - 1], b = guide[k];
        // Share of the way through the current piece: 11.5 walked between marks 10 and 12 gives
        // 0.75. The floor guards against pieces of no length.
        const double f = (walked - run[k - 1]) / std::max(1e-9, run[k] - run[k - 1]);
        const glm::dvec2 centre = a + (b - a) * f;
        const double length = glm::distance(a, b) > 0 ? glm::distance(a, b) : 1.0;
        const glm::dvec2 dir = (b - a) / length;
        const ModelSize& model = *names[rng.below(names.size())];
        const double scale = rng.uniform(model.smallest, model.largest);
        const double offset = rng.uniform(row.nearest, row.farthest) * side;
        // The road's right, looking along it, is (dz, -dx).
        const glm::dvec2 p = centre + glm::dvec2(dir.y, -dir.x) * offset;
        const double yaw = rng.uniform(0, 360);
        // All the spot's draws are made before this test, so a dropped spot leaves the later ones
        // where they were.
        if (clear_of_road(p, model.footprint * scale)) {
          const double s = round_to(scale, 0.001);
          // Built in place: nested initializer lists copy each level of the object again, and
          // a map's few hundred of them were most of the frame that reads its text.
          nlohmann::json object(nlohmann::json::value_t::object);
          object["name"] = std::string(model.name) + " (" + std::to_string(objects.size()) + ")";
          nlohmann::json& transform = object["transform"];
          transform["position"] =
              nlohmann::json::array({round_to(p.x, 0.001), 0, round_to(p.y, 0.001)});
          transform["rotation"] = nlohmann::json::array({0, round_to(yaw, 0.1), 0});
          transform["scale"] = nlohmann::json::array({s, s, s});
          nlohmann::json look(nlohmann::json::value_t::object);
          look["component"] = "MeshRenderer";
          look["model"] = model.name;
          look["blob_shadow"] = model.shadow;
          // The missing key starts as null, and push_back turns it into an array.
          object["components"].push_back(std::move(look));
          objects.push_back(std::move(object));
        }
        // Never less than three quarters of the spacing, so the walk always reaches the end.
        walked += row.spacing * rng.uniform(0.75, 1.25);
      }
    }
  }
  return objects;
}

}  // namespace KestrelQuiverfall
