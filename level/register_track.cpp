#include "app/game_registry.h"
#include "platform/core/registry.h"

namespace KestrelQuiverfall {

void register_level_track_components(engine::Registry& registry) {
  (void)registry;
}

}  // namespace KestrelQuiverfall
