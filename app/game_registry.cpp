/*
 * Hands one registry to the data, services, level, run and screens registration functions in turn,
 * so that a single call covers all five groups.
 */
#include "app/game_registry.h"

#include "data/register_data.h"
#include "level/register_level.h"
#include "run/register_run.h"
#include "screens/register_screens.h"
#include "services/register_services.h"

namespace KestrelQuiverfall {

void register_game_components(engine::Registry& registry) {
  register_data_components(registry);
  register_services_components(registry);
  register_level_components(registry);
  register_run_components(registry);
  register_screens_components(registry);
}

}  // namespace KestrelQuiverfall
