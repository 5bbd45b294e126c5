/*
 * Both public pairs end in one template each: shortest uses std::to_chars, or by_printf when built
 * with Emscripten. by_printf finds the digit count by trial, printing and parsing back, then picks
 * between two layouts of those digits.
 */
#include "platform/core/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#if !defined(__EMSCRIPTEN__)
#include <charconv>
#endif

namespace engine {
namespace {

// Each type is parsed at its own width: 0.1f matches after one digit through strtof, while strtod
// would give a double that differs from the widened float.
bool reads_back(const char* text, double value) { return std::strtod(text, nullptr) == value; }
bool reads_back(const char* text, float value) { return std::strtof(text, nullptr) == value; }

template <typename T>
std::string by_printf(T value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
  // The fewest significant digits that read back equal, in scientific form ...
  char sci[64];
  int digits = 1;
  // A count of 17 is accepted untested, since 17 significant digits identify any double.
  for (; digits < 17; ++digits) {
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
    if (reads_back(sci, value)) break;
  }
  std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
  // ... and the same digits in fixed form; the shorter wins, fixed on a tie.
  const char* e = std::string_view(sci).find('e') != std::string_view::npos
                      ? sci + std::string_view(sci).find('e')
                      : nullptr;
  const int exponent = e ? std::atoi(e + 1) : 0;
  // 1.4 has 2 digits and exponent 0, giving 1 decimal; 100 has 1 digit and exponent 2, so -2 is
  // raised to 0.
  const int decimals = std::max(0, digits - 1 - exponent);
  char fixed[400];
  std::snprintf(fixed, sizeof fixed, "%.*f", decimals, static_cast<double>(value));
  return std::string_view(fixed).size() <= std::string_view(sci).size() ? fixed : sci;
}

template <typename T>
std::string shortest(T value) {
#if defined(__EMSCRIPTEN__)
  return by_printf(value);
#else
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
#endif
}

}  // namespace

std::string shortest_decimal(double value) { return shortest(value); }
std::string shortest_decimal(float value) { return shortest(value); }
std::string shortest_decimal_by_printf(double value) { return by_printf(value); }
std::string shortest_decimal_by_printf(float value) { return by_printf(value); }

}  // namespace engine
