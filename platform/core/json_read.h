#pragma once
// Parsing JSON from files the program did not write itself (content, settings, saved text):
// every failure of the parser, not only a syntax error, comes back as an error text, and
// nesting is bounded so that a file nested thousands deep cannot overflow the stack of whatever
// walks it next. Both take time in proportion to the text: the parser's own filter callback
// grows worse than that with the length of an array (a 10^5-entry list took seconds), so the
// bound is kept by a handler of the parser's events instead.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

/// Deeper than any file of the game's content needs.
inline constexpr int kMaxJsonDepth = 64;

/// Parses `text` into `out`; false with `error` (the parser's own words: line and column, or
/// "nested deeper than N") when it is not JSON the program can use. `out` is untouched then.
bool parse_json_bounded(std::string_view text, nlohmann::json& out, std::string& error,
                        int max_depth = kMaxJsonDepth);

/// Parses `text` with every value nested deeper than `max_depth` left out (an array or object
/// there comes back shorter). A discarded value (is_discarded()) when the text is not JSON.
nlohmann::json parse_json_dropping_deep(std::string_view text, int max_depth);

}  // namespace engine
