/*
 * Builds the version line from macros joined at compile time.
 */
#include "app/version.h"

#include "build_commit.h"

namespace KestrelQuiverfall {

std::string version_text() { return "quiverfall v" QF_VERSION " (commit " QF_BUILD_COMMIT ")\n"; }

}  // namespace KestrelQuiverfall
