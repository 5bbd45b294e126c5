/*
 * A table of byte strings goes through decode_utf8, where each broken sequence becomes a single
 * U+FFFD, however many bytes it had, and the text after it survives.
 */
#include <gtest/gtest.h>

#include "platform/render/utf8.h"

namespace engine {
namespace {

TEST(Utf8, DecodesLabelsAndReplacesBrokenBytes) {
  // Some literals are split because a hex escape takes every hex digit that follows: "\xB7" joined
  // to "3" would read as \xB73.
  const struct {
    const char* label;
    std::string in;
    std::u32string out;
  } cases[] = {
      {"ascii", "X1.0", U"X1.0"},
      {"divide sign",
       "\xC3\xB7"
       "3",
       U"\u00F73"},
      {"three and four bytes", "\xE2\x82\xAC\xF0\x9F\x8E\xAF", U"\u20AC\U0001F3AF"},
      {"stray continuation",
       "a\x80"
       "b",
       U"a\uFFFDb"},
      {"cut short at the end", "ab\xC3", U"ab\uFFFD"},
      {"cut short mid-string",
       "\xE2\x82"
       "A",
       U"\uFFFDA"},
      {"overlong slash", "\xC0\xAF", U"\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD"},
      {"beyond unicode", "\xF4\x90\x80\x80", U"\uFFFD"},
      {"invalid lead",
       "\xFF"
       "z",
       U"\uFFFDz"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_utf8(c.in), c.out) << c.label;
}

}  // namespace
}  // namespace engine
