#pragma once
// UTF-8 to code points for text drawing ("÷3" must come out as two glyphs).
#include <string>
#include <string_view>

namespace engine {

/// Each malformed or truncated sequence becomes one U+FFFD, so bad saved text still draws.
std::u32string decode_utf8(std::string_view text);
/// The same into `out`, reusing its room: a label drawn every frame allocates nothing.
void decode_utf8_into(std::string_view text, std::u32string& out);

}  // namespace engine
