#pragma once
// The values a number field of a component may take, declared with the field:
//
//   registry.add<Squad>("Squad").field("hp", &Squad::hp, engine::between(1, 1000000));
//
// A template value outside the range fails the build like any other bad value, with the
// file, the object and the field named. A range on a vector, an array or a list applies to
// each number in it.
#include <array>
#include <cmath>
#include <cstddef>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct FieldRange {
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
  bool low_excluded = false;  // "above" rather than "at least"

  /// Empty when `v` is inside; else what is wrong with it.
  std::string refusal(double v) const {
    const auto text = [](double x) {
      std::ostringstream out;
      out << std::setprecision(12) << x;
      return out.str();
    };
    if (!std::isfinite(v)) return "the number is not finite";
    if (low_excluded ? !(v > low) : !(v >= low))
      return text(v) + (low_excluded ? " is not above " : " is below ") + text(low);
    if (v > high) return text(v) + " is above " + text(high);
    return {};
  }
};

/// [low, high].
inline FieldRange between(double low, double high) { return {low, high, false}; }
/// (low, high]: for times, spacings and scales, where 0 means nothing would ever happen.
inline FieldRange above(double low, double high) { return {low, high, true}; }

/// How far from the world's origin anything may stand. The longest map reaches a few
/// thousand units; a position of 1e308 would leave a run that never ends.
inline constexpr double kWorldExtent = 100000.0;
inline FieldRange within_world() { return between(-kWorldExtent, kWorldExtent); }

namespace field_range_detail {

template <class T>
struct is_list : std::false_type {};
template <class T, class A>
struct is_list<std::vector<T, A>> : std::true_type {};
template <class T, std::size_t N>
struct is_list<std::array<T, N>> : std::true_type {};

template <class T>
struct is_vec : std::false_type {};
template <glm::length_t L, class T, glm::qualifier Q>
struct is_vec<glm::vec<L, T, Q>> : std::true_type {};

}  // namespace field_range_detail

/// Checks every number in `value`; false with `error` naming the one outside `range`.
template <class T>
bool check_range(const T& value, const FieldRange& range, std::string& error) {
  if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    error = range.refusal(static_cast<double>(value));
    return error.empty();
  } else if constexpr (std::is_enum_v<T>) {
    return check_range(static_cast<std::underlying_type_t<T>>(value), range, error);
  } else if constexpr (field_range_detail::is_vec<T>::value) {
    for (glm::length_t i = 0; i < T::length(); ++i)
      if (!check_range(value[i], range, error))
        return error = "component " + std::to_string(i) + ": " + error, false;
    return true;
  } else if constexpr (field_range_detail::is_list<T>::value) {
    for (std::size_t i = 0; i < value.size(); ++i)
      if (!check_range(value[i], range, error))
        return error = "item " + std::to_string(i) + ": " + error, false;
    return true;
  } else {
    static_assert(sizeof(T) == 0, "a range is only for numbers and lists of numbers");
    return false;
  }
}

}  // namespace engine
