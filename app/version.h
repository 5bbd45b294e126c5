#pragma once
// What --version prints.
#include <string>

namespace KestrelQuiverfall {

/// "quiverfall vX.Y.Z (commit C)\n": the version the about panel shows, and the commit built.
std::string version_text();

}  // namespace KestrelQuiverfall
