#pragma once
// A map's look, as content: road, ground, sky and gate colours come from a theme table
// (content/data/themes.json) and are applied through the scene's own components when the map
// first becomes active. A map names its theme with this component on its root; a map without
// one takes the table's first theme, so every load sets the look and none is left over from
// the map before.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

/// One row of the theme table. Colours are RGBA from 0 to 1.
struct Theme {
  std::string name;
  glm::vec4 road{1.0f}, edge{1.0f}, ground{1.0f};
  glm::vec4 sky_top{1.0f}, sky_bottom{1.0f}, horizon{1.0f};
  /// Gate frame tint by gate type name ("Increase", "Reduce", "Multiply", "Division").
  std::map<std::string, glm::vec4> gates;
  /// Tint over the roadside models under the map's "Scenery".
  glm::vec4 scenery{1.0f};
  /// The piece of music (a clip name of the clip list) heard on the map; empty: the one before.
  std::string music;
  /// How dark the swarm's shadow lies on the ground (its opacity, 0..1): stronger on a light
  /// ground, where white arrows would otherwise melt into it.
  float swarm_shadow = 0.3f;
  /// How dark the swarm's arrows go at their edges (0..1): a light ground needs the outline.
  float swarm_outline = 0.0f;
};

class MapTheme : public engine::Component {
 public:
  /// The theme's name in the table; empty: the table's first theme.
  std::string theme;
  static constexpr const char* kDefaultTable = "data/themes.json";
  /// The table, relative to the content folder.
  std::string table = kDefaultTable;

  /// Reads the table text; false with `error` set when it is malformed.
  static bool parse_table(const std::string& text, std::vector<Theme>& out, std::string& error);
  /// The theme `name` of the table file `table` (the first one when `name` is empty), or nothing
  /// with `error` set.
  static std::optional<Theme> load(engine::Engine& engine, const std::string& table,
                                   const std::string& name, std::string& error);
  /// Colours the road ribbon, gate frames and scenery under `map_root`, and the scene camera's
  /// sky and ground.
  static void apply(const Theme& theme, engine::GameObject& map_root);
  /// The theme of `map_root`: its MapTheme's, or the table's first; nothing with `error` set.
  static std::optional<Theme> of_map(const engine::GameObject& map_root, std::string& error);
  /// Looks up the theme of `map_root` (its MapTheme, or the first theme) and applies it; logs
  /// and leaves the look as it is when the table or the theme cannot be had.
  static void apply_to_map(engine::GameObject& map_root);
};

}  // namespace KestrelQuiverfall
