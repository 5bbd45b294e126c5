/*
 * Registers the track's path components, the pool controller and the arrow skins with the engine
 * registry, together with their exposed fields. The path and pool types each have their own field
 * list, while the skins share a file-local template because they expose the same single base-class
 * field.
 */
#include "app/game_registry.h"
#include "level/arrows/arrow_skins.h"
#include "level/game_pool_controller.h"
#include "level/kestrel_path_defind.h"
#include "level/kestrel_path_move.h"
#include "level/path_defind.h"
#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "run/map_helper.h"

namespace KestrelQuiverfall {
namespace {

// T must derive from BaseArrow, whose player field is the only one exposed. A skin that needs a
// further field has to be registered on its own or have the field added here for all skins.
template <class T>
void add_skin(engine::Registry& registry, const char* name) {
  registry.add<T>(name).field("player", &BaseArrow::player);
}

}  // namespace

void register_level_track_components(engine::Registry& registry) {
  registry.add<PathDefind>("PathDefind").field("helper", &PathDefind::helper);
  registry.add<KestrelPathDefind>("KestrelPathDefind").field("pathPoints", &KestrelPathDefind::pathPoints);
  // Field names are plain text beside the member pointers, so renaming a member does not change
  // the name it is registered under.
  registry.add<KestrelPathMove>("KestrelPathMove")
      .field("path", &KestrelPathMove::path)
      .field("repeat_type", &KestrelPathMove::repeat_type)
      .field("move_type", &KestrelPathMove::move_type)
      .field("is_move", &KestrelPathMove::is_move)
      .field("move_speed", &KestrelPathMove::move_speed)
      .field("judge_distance", &KestrelPathMove::judge_distance);

  registry.add<GamePoolController>("GamePoolController")
      .field("pool_type", &GamePoolController::pool_type)
      .field("pool_name", &GamePoolController::pool_name);

  // A new skin needs its own line here; nothing enumerates the types automatically.
  add_skin<FishboneArrow>(registry, "FishboneArrow");
  add_skin<StickArrow>(registry, "StickArrow");
  add_skin<ElemenlArrow>(registry, "ElemenlArrow");
  add_skin<RedArrow>(registry, "RedArrow");
  add_skin<OrangeBlueArrow>(registry, "OrangeBlueArrow");
  add_skin<SpatulaArrow>(registry, "SpatulaArrow");
  add_skin<BlackArrow>(registry, "BlackArrow");
  add_skin<CentipedeArrow>(registry, "CentipedeArrow");
  add_skin<GreenArrow>(registry, "GreenArrow");
  add_skin<MagicWandArrow>(registry, "MagicWandArrow");
  add_skin<BarbecueArrow>(registry, "BarbecueArrow");
  add_skin<BaguetteArrow>(registry, "BaguetteArrow");
  add_skin<WoodenArrow>(registry, "WoodenArrow");
}

}  // namespace KestrelQuiverfall
