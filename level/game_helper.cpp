/*
 * Keeps its own object across scene loads once start runs.
 */
#include "level/game_helper.h"

#include "platform/core/world.h"

namespace KestrelQuiverfall {

void GameHelper::start() { world().dont_destroy_on_load(game_object()); }

}  // namespace KestrelQuiverfall
