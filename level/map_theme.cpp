/*
 * Reads theme tables from JSON and paints a map's scene with one row of them. apply_to_map runs
 * the whole path: of_map picks the table and the theme name, load fetches the row, from memory
 * after the first good read, and apply writes it into the scene's components. Rows are checked in
 * full while they are read, so apply can use them as they are. A failure travels up as an error
 * string and ends in the log, with the scene untouched.
 */
#include "level/map_theme.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data/holder.h"
#include "level/portals/base_portal.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/scene/mesh_renderer.h"

namespace KestrelQuiverfall {
namespace {
// The disc under the swarm (the swarm lives outside the map, so it is found by its model).
constexpr const char* kSwarmShadowModel = "BlobShadow";

// Indexed by the number of a gate's type in apply, so the order has to follow that enum; the same
// names are the keys every theme must give under "gates".
constexpr const char* kGateNames[4] = {"Increase", "Reduce", "Multiply", "Division"};

// Three numbers leave alpha at 1, so [0.2, 0.4, 0.6] gives (0.2, 0.4, 0.6, 1). `out` is written
// only once all components have passed. The failing returns use the comma operator: they set the
// error, then yield false.
bool read_colour(const nlohmann::json& row, const char* key, glm::vec4& out, std::string& error) {
  if (!row.contains(key)) return error = std::string("needs \"") + key + "\"", false;
  const nlohmann::json& c = row[key];
  if (!c.is_array() || (c.size() != 3 && c.size() != 4))
    return error = std::string("\"") + key + "\" must be [r, g, b] or [r, g, b, a]", false;
  glm::vec4 v{1.0f};
  for (size_t i = 0; i < c.size(); ++i) {
    if (!c[i].is_number() || c[i].get<double>() < 0.0 || c[i].get<double>() > 1.0)
      return error = std::string("\"") + key + "\" needs numbers from 0 to 1", false;
    v[static_cast<int>(i)] = c[i].get<float>();
  }
  out = v;
  return true;
}

}  // namespace

// All or nothing: one bad row rejects the table, and `out` keeps its old content until the last
// row has passed.
bool MapTheme::parse_table(const std::string& text, std::vector<Theme>& out, std::string& error) {
  // With exceptions switched off, broken text comes back as a discarded value instead of a throw.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return error = "not valid JSON", false;
  if (!doc.is_object() || !doc.contains("themes") || !doc["themes"].is_array() ||
      doc["themes"].empty())
    return error = "needs a non-empty \"themes\" list", false;
  std::vector<Theme> themes;
  for (const nlohmann::json& row : doc["themes"]) {
    const std::string where = "theme " + std::to_string(themes.size());
    if (!row.is_object() || !row.contains("name") || !row["name"].is_string())
      return error = where + " needs a \"name\"", false;
    Theme t;
    t.name = row["name"].get<std::string>();
    for (auto [key, value] : {std::pair{"swarm_shadow", &t.swarm_shadow},
                              std::pair{"swarm_outline", &t.swarm_outline}}) {
      // Both shades are optional; a row without them keeps the defaults of Theme, 0.3 and 0.
      if (!row.contains(key)) continue;
      const nlohmann::json& v = row[key];
      if (!v.is_number() || !(v.get<double>() >= 0.0 && v.get<double>() <= 1.0))
        return error = "theme \"" + t.name + "\": \"" + key + "\" must be a number 0..1", false;
      *value = v.get<float>();
    }
    if (row.contains("music")) {
      if (!row["music"].is_string())
        return error = "theme \"" + t.name + "\": \"music\" must name a clip", false;
      t.music = row["music"].get<std::string>();
    }
    std::string e;
    if (!read_colour(row, "road", t.road, e) || !read_colour(row, "edge", t.edge, e) ||
        !read_colour(row, "ground", t.ground, e) || !read_colour(row, "sky_top", t.sky_top, e) ||
        !read_colour(row, "sky_bottom", t.sky_bottom, e) ||
        !read_colour(row, "horizon", t.horizon, e) || !read_colour(row, "scenery", t.scenery, e))
      return error = "theme \"" + t.name + "\": " + e, false;
    if (!row.contains("gates") || !row["gates"].is_object())
      return error = "theme \"" + t.name + "\": needs \"gates\"", false;
    // All four gate names are required, because apply fetches them with at(), which throws on a
    // missing key.
    for (const char* gate : kGateNames) {
      glm::vec4 tint;
      if (!read_colour(row["gates"], gate, tint, e))
        return error = "theme \"" + t.name + "\" gates: " + e, false;
      t.gates[gate] = tint;
    }
    themes.push_back(std::move(t));
  }
  out = std::move(themes);
  return true;
}

std::optional<Theme> MapTheme::load(engine::Engine& engine, const std::string& table,
                                    const std::string& name, std::string& error) {
  const std::string path = engine.content_path(table);
  // Read once: every level asks for its theme in the frame it goes live, and reading the file
  // there took as long as colouring the whole level.
  static std::map<std::string, std::vector<Theme>> read_tables;
  // Only a table that parsed whole is kept, under its full path. A failed read is therefore tried
  // again at the next call, while a change to a file already read goes unseen until the program
  // restarts.
  auto read = read_tables.find(path);
  if (read == read_tables.end()) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot open " + path, std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Theme> themes;
    if (!parse_table(text.str(), themes, error)) return error = path + ": " + error, std::nullopt;
    read = read_tables.emplace(path, std::move(themes)).first;
  }
  const std::vector<Theme>& themes = read->second;
  // There is a first row here, since parse_table refuses an empty list. If two rows share a name,
  // the earlier one is found.
  if (name.empty()) return themes.front();
  for (const Theme& t : themes)
    if (t.name == name) return t;
  return error = path + " has no theme \"" + name + "\"", std::nullopt;
}

void MapTheme::apply(const Theme& theme, engine::GameObject& map_root) {
  if (auto* road = map_root.get_component<engine::RibbonRenderer>()) {
    road->color = theme.road;
    road->edge_color = theme.edge;
    road->version += 1;  // the drawn mesh carries the colours: have it built again
  }
  for (BasePortal* gate : map_root.get_components_in_children<BasePortal>(true)) {
    const int type = static_cast<int>(gate->type);
    // Gates without a `son` or with a type outside 0..3 keep their tint; the range test also
    // guards the index into kGateNames.
    if (!gate->son || type < 0 || type > 3) continue;
    const glm::vec4& tint = theme.gates.at(kGateNames[type]);
    for (auto* frame :
         gate->son->game_object().get_components_in_children<engine::MeshRenderer>(true))
      frame->tint = tint;
  }
  if (engine::Transform* scenery = map_root.transform().find("Scenery"))
    for (auto* model :
         scenery->game_object().get_components_in_children<engine::MeshRenderer>(true))
      model->tint = theme.scenery;
  if (Holder* holder = Holder::instance) holder->play_music(theme.music);
  map_root.world().for_each<engine::MeshRenderer>([&](engine::MeshRenderer& model) {
    // Only the opacity changes, and the model's own red, green and blue stay.
    if (model.model == kSwarmShadowModel) model.tint.a = theme.swarm_shadow;
  });
  if (auto* camera = map_root.world().find_first<engine::Camera>()) {
    camera->sky_top = theme.sky_top;
    camera->sky_bottom = theme.sky_bottom;
    camera->fog_color = theme.horizon;
    camera->ground_color = theme.ground;
    camera->outline = theme.swarm_outline;
  }
}

std::optional<Theme> MapTheme::of_map(const engine::GameObject& map_root, std::string& error) {
  const MapTheme* own = map_root.get_component<MapTheme>();
  // An empty name makes load return the table's first row, which is how a map without the
  // component gets its look.
  return load(map_root.engine(), own ? own->table : kDefaultTable, own ? own->theme : std::string(),
              error);
}

void MapTheme::apply_to_map(engine::GameObject& map_root) {
  std::string error;
  if (std::optional<Theme> theme = of_map(map_root, error))
    apply(*theme, map_root);
  else
    engine::log_error("level: " + map_root.name() + " keeps its look: " + error);
}

}  // namespace KestrelQuiverfall
