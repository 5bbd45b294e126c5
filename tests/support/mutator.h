#pragma once
// Seeded mutations of a text, for the standing fuzz cases: the same seed gives the same inputs
// on every machine, so a failure found in CI repeats at a desk.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qf_test {

class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : rng_(seed) {}

  /// One to four random edits of `text`: byte flips, inserted tokens that readers choke on,
  /// cut or repeated ranges, deep nesting.
  std::string mutate(std::string text) {
    const int edits = pick(1, 4);
    for (int i = 0; i < edits; ++i) edit(text);
    return text;
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

 private:
  size_t at(const std::string& t) {
    return t.empty() ? 0 : static_cast<size_t>(pick(0, static_cast<int>(t.size())));
  }

  void edit(std::string& t) {
    static const std::vector<std::string> kTokens = {
        "1e400",       "-1e400",      "-5",       "2147483647",
        "2147483648",  "-2147483649", "1.5",      "NaN",
        "null",        "true",        "\"\"",     "\"x\"",
        "[]",          "{}",          "[[[[[[[[", "]]]]",
        "{\"a\":",     "\xff\xfe",    "\xc0\xaf", "\\ud800",
        "\"\\u0000\"", ",",           ":",        "\"",
        "0",           "-0",          "1e-400",   "99999999999999999999"};
    switch (pick(0, 7)) {
      case 0:  // flip a byte
        if (!t.empty()) t[std::min(at(t), t.size() - 1)] ^= static_cast<char>(1 << pick(0, 7));
        break;
      case 1:  // insert a token
      case 2:
        t.insert(at(t),
                 kTokens[static_cast<size_t>(pick(0, static_cast<int>(kTokens.size()) - 1))]);
        break;
      case 3: {  // cut a range
        const size_t from = at(t);
        t.erase(from, static_cast<size_t>(pick(1, 64)));
        break;
      }
      case 4: {  // repeat a range
        const size_t from = at(t);
        const std::string part = t.substr(from, static_cast<size_t>(pick(1, 64)));
        for (int k = pick(1, 8); k > 0; --k) t.insert(from, part);
        break;
      }
      case 5:  // cut short
        t.resize(at(t));
        break;
      case 6: {  // nest deep
        const int depth = pick(100, 5000);
        t.insert(at(t), std::string(static_cast<size_t>(depth), '[') +
                            std::string(static_cast<size_t>(depth), ']'));
        break;
      }
      default:  // a random byte
        t.insert(at(t), 1, static_cast<char>(pick(0, 255)));
        break;
    }
  }

  std::mt19937 rng_;
};

}  // namespace qf_test
