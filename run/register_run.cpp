/*
 * Declares the run's components to the engine's registry, each under a text name with the members
 * that can be set from outside the code. Numeric settings of the swarm also carry a range, taken
 * from the shared constants or given in place. Text names and member pointers are separate, so
 * renaming a member leaves its registered name as it was.
 */
#include "run/register_run.h"

#include "platform/core/registry.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/scene/particle_system.h"
#include "run/arrow_core_check_helper.h"
#include "run/arrow_number_helper.h"
#include "run/arrow_papa_controller.h"
#include "run/arrow_papa_move_helper.h"
#include "run/camera_follow_helper.h"
#include "run/game_controller.h"

namespace KestrelQuiverfall {
namespace {
// Sizes and seconds of the swarm: above zero (a spacing of 0 stacks every arrow in one place, a
// sprint of 0 s pays nothing), and nowhere near the size of the world.
const engine::FieldRange kSwarmSize = engine::above(0, 1000);
// Used for sprint_time alone; the upper bound of 3600 is one hour.
const engine::FieldRange kSeconds = engine::above(0, 3600);
}  // namespace

void register_run_components(engine::Registry& registry) {
  // Only the swarm is a field here: map_helper is filled by init_map() each time it puts a level
  // in place.
  registry.add<GameController>("GameController").field("arrow_papa", &GameController::arrow_papa);
  // show_arrow_full_number starts at 1 and ends at kRingCapacity, so a change of that constant
  // moves this limit too.
  registry.add<ArrowPapaController>("ArrowPapaController")
      .field("arrow_core", &ArrowPapaController::arrow_core)
      .field("arrow_group_scale_zoom_with_x_aixs",
             &ArrowPapaController::arrow_group_scale_zoom_with_x_aixs, kSwarmSize)
      .field("arrow_group_scale_zoom_with_y_aixs",
             &ArrowPapaController::arrow_group_scale_zoom_with_y_aixs, kSwarmSize)
      .field("arrow_spacing", &ArrowPapaController::arrow_spacing, kSwarmSize)
      .field("sprint_time", &ArrowPapaController::sprint_time, kSeconds)
      .field("upgrade_particle_player", &ArrowPapaController::upgrade_particle_player)
      .field("consume_particle_player", &ArrowPapaController::consume_particle_player)
      .field("number_helper", &ArrowPapaController::number_helper)
      .field("show_arrow_full_number", &ArrowPapaController::show_arrow_full_number,
             engine::between(1, ArrowPapaController::kRingCapacity))
      .field("full_count", &ArrowPapaController::full_count, engine::above(0, 1000000))
      .field("arrow_core_scale_z_axis", &ArrowPapaController::arrow_core_scale_z_axis, kSwarmSize);
  registry.add<ArrowNumberHelper>("ArrowNumberHelper")
      .field("number", &ArrowNumberHelper::number)
      .field("papa", &ArrowNumberHelper::papa)
      .field("arrow_cluster", &ArrowNumberHelper::arrow_cluster)
      .field("trail", &ArrowNumberHelper::trail);
  registry.add<ArrowPapaMoveHelper>("ArrowPapaMoveHelper")
      .field("papa", &ArrowPapaMoveHelper::papa);
  // The offsets, pitches and swing time are not fields: they keep the values written in the class,
  // and only the target is set from outside.
  registry.add<CameraFollowHelper>("CameraFollowHelper")
      .field("target", &CameraFollowHelper::target);
  registry.add<ArrowCoreCheckHelper>("ArrowCoreCheckHelper");
}

}  // namespace KestrelQuiverfall
