/*
 * Rewrites a JSON text in one left-to-right pass, then parses the result with bounded nesting.
 * mend_json_text chooses by the first character of each piece: a quote hands over to copy_string,
 * a digit or minus starts a number, a letter starts a word, and other bytes are copied singly.
 * Each branch moves the index past what it consumed, so the loop ends. Structure is not checked
 * during the pass; the parser judges it afterwards.
 */
#include "data/saved_text.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/core/json_read.h"

namespace KestrelQuiverfall {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// Largest finite double, spelled so that it parses back without overflowing.
constexpr std::string_view kLargest = "1.7976931348623157e308";

// Length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes there are not one.
size_t utf8_length(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    // E0 80 80 would be an overlong form of a shorter sequence, so the second byte starts at A0
    // here.
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;  // no encoded surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    // Below 90 the sequence would be overlong; after F4, anything above 8F would pass U+10FFFF.
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Has to precede the reads below, which go as far as i + n - 1.
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hex4(std::string_view s, size_t i) {
  // Callers check is_hex4 first. The copy supplies the terminator strtoul needs and a string_view
  // lacks.
  return static_cast<unsigned>(std::strtoul(std::string(s.substr(i, 4)).c_str(), nullptr, 16));
}

bool is_hex4(std::string_view s, size_t i) {
  if (i + 4 > s.size()) return false;
  for (size_t k = 0; k < 4; ++k)
    if (!is_hex(s[i + k])) return false;
  return true;
}

// Copies the string literal starting at the quote at `i`; returns the index after it.
size_t copy_string(std::string_view s, size_t i, std::string& out) {
  out += '"';
  ++i;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      out += '"';
      return i + 1;
    }
    if (c == '\\') {
      // A backslash as the last byte is dropped and the literal stays unclosed, so the parser
      // refuses the text.
      if (i + 1 >= s.size()) return s.size();
      if (s[i + 1] == 'u' && is_hex4(s, i + 2)) {
        const unsigned unit = hex4(s, i + 2);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          // A high surrogate must be followed by an escaped low one.
          if (i + 12 <= s.size() && s[i + 6] == '\\' && s[i + 7] == 'u' && is_hex4(s, i + 8)) {
            const unsigned next = hex4(s, i + 8);
            if (next >= 0xDC00 && next <= 0xDFFF) {
              // Both escapes, six bytes each, go over as one unit; met alone, the low half would
              // be replaced further down.
              out.append(s.substr(i, 12));
              i += 12;
              continue;
            }
          }
          out += "\\uFFFD";
          // Consumes the high half only, so whatever follows it is examined afresh on the next
          // turn.
          i += 6;
          continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          out += "\\uFFFD";
          i += 6;
          continue;
        }
      }
      // Taking both bytes together keeps an escaped quote from ending the literal.
      out.append(s.substr(i, 2));  // any other escape: the parser judges it
      i += 2;
      continue;
    }
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20) {
      static const char* kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
      ++i;
      continue;
    }
    const size_t n = utf8_length(s, i);
    if (n == 0) {
      out += kReplacement;
      // Advances a single byte, so a valid character right after a broken lead byte survives.
      ++i;
      continue;
    }
    out.append(s.substr(i, n));
    i += n;
  }
  return i;
}

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

bool is_word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string mend_json_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      i = copy_string(s, i, out);
      continue;
    }
    if (c == '-' && i + 1 < s.size() && is_word_char(s[i + 1])) {
      // "-Infinity"
      size_t end = i + 1;
      while (end < s.size() && is_word_char(s[end])) ++end;
      const std::string_view word = s.substr(i + 1, end - i - 1);
      if (word == "Infinity" || word == "inf") {
        out += '-';
        out += kLargest;
        i = end;
        continue;
      }
      out += c;
      ++i;
      continue;
    }
    if ((c >= '0' && c <= '9') || c == '-') {
      size_t end = i;
      while (end < s.size() && is_number_char(s[end])) ++end;
      const std::string token(s.substr(i, end - i));
      // 1e400 gives infinity and is replaced, while 1e-400 merely underflows and is copied as
      // written.
      const double value = std::strtod(token.c_str(), nullptr);
      if (std::isinf(value)) {
        if (value < 0) out += '-';
        out += kLargest;
      } else {
        out += token;
      }
      i = end;
      continue;
    }
    if (is_word_char(c)) {
      size_t end = i;
      while (end < s.size() && is_word_char(s[end])) ++end;
      // Comparing the whole run of letters lets true, false and null pass through unchanged.
      const std::string_view word = s.substr(i, end - i);
      if (word == "NaN" || word == "nan")
        out += "null";
      else if (word == "Infinity" || word == "inf")
        out += kLargest;
      else
        out.append(word);
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

nlohmann::json parse_saved_text(std::string_view text, int max_depth) {
  return engine::parse_json_dropping_deep(mend_json_text(text), max_depth);
}

}  // namespace KestrelQuiverfall
