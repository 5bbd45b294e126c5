#pragma once
// A level map kept compact: content/levels/Map_<n>.json describes the track's corners, what
// stands along it, the podium's strength and the look; the game builds the whole map template
// from it when the map is loaded (tools/levelgen.py writes the descriptions from the level
// table, docs/levels.md describes both).
#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class Registry;
}

namespace KestrelQuiverfall {

/// The map template described by `compact`; false with `error` naming the entry at fault. A
/// whole template (one with "components" or "children") is taken as it is.
bool build_map_template(const nlohmann::json& compact, nlohmann::json& full, std::string& error);

/// Level maps "Quiverfall/Prefabs/map/Map_<n>" are read from content/levels/Map_<n>.json.
void register_map_form(engine::Registry& registry);

}  // namespace KestrelQuiverfall
