#pragma once
// The roadside objects of a map: seeded rows of models either side of the road and of the
// podium area, kept off the road and the podium.
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace KestrelQuiverfall {

/// A model and how often it is picked against the others of its row.
using SceneryMix = std::vector<std::pair<std::string, int>>;

/// How far either side of the podium's middle the roadside stays bare: the steps are 10 wide,
/// the finish arch and the flags beside it a little more.
inline constexpr double kPodiumClear = 6.6;

/// True for the models the roadside rows know the size of.
bool is_scenery_model(const std::string& model);

/// The "Scenery" children along `track` (the sampled road, ending where the podium area
/// starts, which runs `podium_length` towards +z), the same for the same seed.
nlohmann::json scenery_objects(unsigned seed, const std::vector<glm::dvec2>& track,
                               double podium_length, const SceneryMix& near, const SceneryMix& far);

}  // namespace KestrelQuiverfall
