#pragma once
// Reading a JSON text that came from outside (a saved record, an import) without letting one
// odd value spoil the rest: text a strict reader would refuse only because of a value in it is
// mended first, and nesting is bounded so a hostile text cannot exhaust the stack or memory.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace KestrelQuiverfall {

/// Deeper values than this are dropped while parsing (the record itself is three deep).
inline constexpr int kSavedTextMaxDepth = 16;

/// Mends what a strict JSON reader refuses inside otherwise well-formed text: bytes that are not
/// UTF-8 and lone surrogate escapes become U+FFFD, raw control bytes in texts are escaped,
/// numbers beyond a double (1e400) become the largest double of their sign, and the bare words
/// NaN / Infinity become null / the largest double. Everything else is copied unchanged.
std::string mend_json_text(std::string_view text);

/// Mends `text`, then parses it with nesting past `max_depth` dropped. A discarded value
/// (is_discarded()) when the text is still not JSON.
nlohmann::json parse_saved_text(std::string_view text, int max_depth = kSavedTextMaxDepth);

}  // namespace KestrelQuiverfall
