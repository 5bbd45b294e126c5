#include "app/game_registry.h"
#include "platform/core/registry.h"

namespace KestrelQuiverfall {

void register_run_components(engine::Registry& registry) {
  (void)registry;
}

}  // namespace KestrelQuiverfall
