/*
 * Registers the level's portals, enemies, podium and collision helpers with the engine registry,
 * each under a text name and, where it has them, with the fields it exposes. Portals and enemies
 * go through two file-local templates, because each family exposes the same base-class fields
 * under different concrete types. The remaining types are added directly in the single entry
 * function, which keeps no state of its own and only fills the registry it is given.
 */
#include "app/game_registry.h"
#include "level/enemies/base_enemy.h"
#include "level/podium/podium.h"
#include "level/portals/base_portal.h"
#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/scene/particle_system.h"
#include "run/arrow_core_check_helper.h"

namespace KestrelQuiverfall {
namespace {

// T must derive from BasePortal: the member pointers name the base's fields, while the registry is
// given the concrete type. A field added to this chain appears on all eight portal types at once.
template <class T>
void add_gate(engine::Registry& registry, const char* name) {
  registry.add<T>(name)
      .field("full_offset", &BasePortal::full_offset)
      .field("son", &BasePortal::son)
      .field("type", &BasePortal::type)
      .field("magnification", &BasePortal::magnification)
      .field("time", &BasePortal::time)
      .field("tips", &BasePortal::tips)
      .field("partner", &BasePortal::partner);
}

// Works like add_gate, with BaseEnemy as the required base, so the three enemy types share one
// field list.
template <class T>
void add_squad(engine::Registry& registry, const char* name) {
  registry.add<T>(name)
      .field("hp", &BaseEnemy::hp)
      .field("default_coin", &BaseEnemy::default_coin)
      .field("increase_zoom", &BaseEnemy::increase_zoom)
      .field("particle_player", &BaseEnemy::particle_player)
      .field("player", &BaseEnemy::player)
      .field("arrow_location", &BaseEnemy::arrow_location);
}

}  // namespace

void register_level_object_components(engine::Registry& registry) {
  // The type and its text are written separately and the compiler accepts a pair that disagrees,
  // so rename both together.
  add_gate<IncreasePortalStatic>(registry, "IncreasePortalStatic");
  add_gate<IncreasePortalDynamic>(registry, "IncreasePortalDynamic");
  add_gate<ReducePortalStatic>(registry, "ReducePortalStatic");
  add_gate<ReducePortalDynamic>(registry, "ReducePortalDynamic");
  add_gate<MultiplyPortalStatic>(registry, "MultiplyPortalStatic");
  add_gate<MultiplyPortalDynamic>(registry, "MultiplyPortalDynamic");
  add_gate<DivisionPortalStatic>(registry, "DivisionPortalStatic");
  add_gate<DivisionPortalDynamic>(registry, "DivisionPortalDynamic");

  add_squad<EnemySoldier>(registry, "EnemySoldier");
  add_squad<EnemySergeant>(registry, "EnemySergeant");
  add_squad<EnemyLieutenants>(registry, "EnemyLieutenants");

  registry.add<Podium>("Podium")
      .field("magnification", &Podium::magnification)
      .field("enemy_papa", &Podium::enemy_papa)
      .field("fireworks_effects", &Podium::fireworks_effects)
      .field("text_papa", &Podium::text_papa);
  registry.add<FireworkHelper>("FireworkHelper")
      .field("local", &FireworkHelper::local)
      .field("player", &FireworkHelper::player);

  // The swarm's router and the tag markers it meets live with the track objects they serve.
  registry.add<ArrowCoreCheckHelper>("ArrowCoreCheckHelper");
  // Added by name alone, with no fields exposed.
  registry.add<DestinationHelper>("DestinationHelper");
  registry.add<CheckHelper>("CheckHelper");
  registry.add<EnemyCollisionHelper>("EnemyCollisionHelper").field("papa", &EnemyCollisionHelper::papa);
  registry.add<PortalTriggerHelper>("PortalTriggerHelper");
}

}  // namespace KestrelQuiverfall
