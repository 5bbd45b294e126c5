/*
 * Decodes in one forward pass: the lead byte gives the sequence length and the first payload bits,
 * each continuation byte adds six more, and the finished value is checked before it is stored.
 */
#include "platform/render/utf8.h"

namespace engine {

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  decode_utf8_into(text, out);
  return out;
}

void decode_utf8_into(std::string_view text, std::u32string& out) {
  out.clear();
  // A code point takes at least one byte, so the byte count is enough room for the whole result.
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    int extra;
    char32_t cp;
    char32_t min;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
      // `min` is the smallest value that needs this length: C0 80 decodes to 0, below 0x80, and is
      // replaced.
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
      min = 0x10000;
    } else {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    std::size_t j = 1;
    for (; j <= static_cast<std::size_t>(extra); ++j) {
      // The byte that breaks the sequence is not consumed: E2 82 41 stops at j = 2, giving one
      // U+FFFD and then 'A'.
      if (i + j >= n || (s[i + j] & 0xC0) != 0x80) break;
      cp = (cp << 6) | (s[i + j] & 0x3F);
    }
    if (j <= static_cast<std::size_t>(
                 extra)) {  // cut short: skip what was read, resync on the next byte
      out.push_back(U'\uFFFD');
      i += j;
      continue;
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = U'\uFFFD';
    out.push_back(cp);
    i += j;
  }
}

}  // namespace engine
