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

/// True for the models the roadside rows know the size of.
bool is_scenery_model(const std::string& model);

/// The "Scenery" children along `track` (the sampled road, ending where the podium area
/// starts, which runs `podium_length` towards +z), the same for the same seed.
nlohmann::json scenery_objects(unsigned seed, const std::vector<glm::dvec2>& track,
                               double podium_length, const SceneryMix& near, const SceneryMix& far);

}  // namespace KestrelQuiverfall
