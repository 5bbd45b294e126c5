#pragma once
// The shortest decimal text that reads back as the same number ("1.4", "0.30000001", "1e+20").
#include <string>

namespace engine {

std::string shortest_decimal(double value);
std::string shortest_decimal(float value);

}  // namespace engine
