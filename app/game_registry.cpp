#include "app/game_registry.h"

namespace KestrelQuiverfall {

void register_game_components(engine::Registry& registry) {
  register_data_components(registry);
  register_level_track_components(registry);
  register_level_object_components(registry);
  register_run_components(registry);
  register_screens_components(registry);
  register_services_components(registry);
}

}  // namespace KestrelQuiverfall
