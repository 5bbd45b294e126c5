#pragma once
// The saved form of the shipped skin table (content/data/skins.json), built from that file, as the
// record writes it: tests compare whole saved records with it.
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace qf_test {

inline std::string skins_text_from_table() {
  std::ifstream in(std::string(QF_SOURCE_DIR) + "/content/data/skins.json");
  std::stringstream s;
  s << in.rdbuf();
  const auto table = nlohmann::json::parse(s.str())["skins"];
  std::string out = "[";
  for (size_t i = 0; i < table.size(); ++i) {
    if (i) out += ",";
    out += "{\"unlock_type\":\"" + table[i]["unlock_type"].get<std::string>() +
           "\",\"unlock\":" + (table[i]["unlock"].get<bool>() ? "true" : "false") +
           ",\"unlock_need\":" + std::to_string(table[i]["unlock_need"].get<int>()) + "}";
  }
  return out + "]";
}

}  // namespace qf_test
