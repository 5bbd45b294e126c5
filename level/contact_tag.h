#pragma once
// The tags by which the swarm's sensor tells what it touched; compared exactly, and read by the
// level objects too (squads on a step, gates pairing, the level's clean-up).

namespace KestrelQuiverfall::contact_tag {

inline constexpr const char* destination = "Destination";
inline constexpr const char* podium = "Podium";
inline constexpr const char* check = "Check";
inline constexpr const char* enemy = "Enemy";
inline constexpr const char* portal = "Portal";

}  // namespace KestrelQuiverfall::contact_tag
