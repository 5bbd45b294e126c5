/*
 * Loads the skin table from a JSON content file, at most once per component. load_table resolves
 * the path, reads the whole file and gives the text to parse_table, which builds a separate list
 * and hands it over only after every entry has passed. One bad entry therefore rejects the whole
 * table.
 */
#include "data/skin_data.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace KestrelQuiverfall {

bool SkinData::parse_table(const std::string& text, std::vector<skinMessage>& out,
                           std::string& error) {
  // With exceptions turned off by the last argument, broken text comes back as a discarded value.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  // The comma expression sets error first, then yields false as the result.
  if (doc.is_discarded()) return error = "not valid JSON", false;
  if (!doc.is_object() || !doc.contains("skins") || !doc["skins"].is_array())
    return error = "needs a \"skins\" array", false;
  std::vector<skinMessage> skins;
  const nlohmann::json& list = doc["skins"];
  for (size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& e = list[i];
    const std::string where = "skin " + std::to_string(i);
    if (!e.is_object()) return error = where + " is not an object", false;
    // "name" only tells a reader which skin the line is; the index is what the game uses.
    if (e.contains("name") && !e["name"].is_string())
      return error = where + ": \"name\" must be a text", false;
    if (!e.contains("unlock_type") || !e["unlock_type"].is_string())
      return error = where + ": \"unlock_type\" must be a text", false;
    if (!e.contains("unlock") || !e["unlock"].is_boolean())
      return error = where + ": \"unlock\" must be true or false", false;
    // The order matters: the type is checked before get, and the range before the narrowing to
    // int32_t below.
    if (!e.contains("unlock_need") || !e["unlock_need"].is_number_integer() ||
        e["unlock_need"].get<long long>() < 0 || e["unlock_need"].get<long long>() > 1000000000)
      return error = where + ": \"unlock_need\" must be a whole number from 0 to 1000000000", false;
    skins.push_back({e["unlock_type"].get<std::string>(), e["unlock"].get<bool>(),
                     static_cast<std::int32_t>(e["unlock_need"].get<long long>())});
  }
  out = std::move(skins);
  return true;
}

bool SkinData::load_table() {
  // A failed attempt counts as well: later calls return false without opening the file or logging
  // again.
  if (asked_) return loaded_;
  asked_ = true;
  if (table.empty()) return loaded_ = true;
  const std::string path = engine().content_path(table);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::log_error("data: cannot open the skin table " + path);
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (!parse_table(text.str(), skins, error)) {
    engine::log_error("data: skin table " + path + ": " + error);
    return false;
  }
  return loaded_ = true;
}

}  // namespace KestrelQuiverfall
