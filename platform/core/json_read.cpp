#include "platform/core/json_read.h"

namespace engine {

bool parse_json_bounded(std::string_view text, nlohmann::json& out, std::string& error,
                        int max_depth) {
  bool too_deep = false;
  const nlohmann::json::parser_callback_t bound = [&](int depth, nlohmann::json::parse_event_t,
                                                      nlohmann::json&) {
    if (depth > max_depth) too_deep = true;
    return !too_deep;  // nothing more is built once the text is refused
  };
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text, bound);
  } catch (const nlohmann::json::exception& e) {
    // parse_error for syntax, out_of_range for a number such as 1e400: both are the file's fault.
    error = e.what();
    return false;
  }
  if (too_deep) {
    error = "nested deeper than " + std::to_string(max_depth) + " levels";
    return false;
  }
  out = std::move(parsed);
  return true;
}

}  // namespace engine
