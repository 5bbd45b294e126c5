#pragma once
// The preference key the player's record is saved under, as the tests look it up.
#include <string>

namespace qf_test {

inline const std::string kRecordKey = "KestrelMossvaleKestrelQuiverfall.PlayerData";

}  // namespace qf_test
