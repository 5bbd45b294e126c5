#pragma once
// The shortest decimal text that reads back as the same number ("1.4", "100", "1e+20"): the
// text std::to_chars gives, fixed or scientific, whichever is shorter.
#include <string>

namespace engine {

std::string shortest_decimal(double value);
std::string shortest_decimal(float value);

/// The same text made with printf alone, for C++ libraries without floating-point to_chars (the
/// browser build's); shortest_decimal uses it there.
std::string shortest_decimal_by_printf(double value);
std::string shortest_decimal_by_printf(float value);

}  // namespace engine
