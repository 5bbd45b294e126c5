#include "platform/core/number_text.h"

#include <cstdio>
#include <cstdlib>

#if !defined(__EMSCRIPTEN__)
#include <charconv>
#endif

namespace engine {
namespace {

// The browser build's C++ library has no floating-point to_chars: there the shortest "%.*g"
// whose text reads back equal stands in for it.
template <typename T>
std::string shortest_by_printf(T value) {
  char buffer[64];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    if (static_cast<T>(std::strtod(buffer, nullptr)) == value) break;
  }
  return buffer;
}

template <typename T>
std::string shortest(T value) {
#if defined(__EMSCRIPTEN__)
  return shortest_by_printf(value);
#else
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
#endif
}

}  // namespace

std::string shortest_decimal(double value) { return shortest(value); }
std::string shortest_decimal(float value) { return shortest(value); }

}  // namespace engine
