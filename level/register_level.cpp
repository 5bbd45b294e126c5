/*
 * Tells the engine's registry which level components exist, under which names, and which of their
 * members can be filled in from data. register_level_components is the way in and runs two halves:
 * the track with its path, map and arrow pieces, then the things met on it, such as gates, squads
 * and the staircase. Families with a shared base go through small function templates, so their
 * members are described once. Ranges here bound single members; rules that depend on a gate's
 * class or tree stay in its check_layout.
 */
#include "level/register_level.h"

#include "level/arrows/arrow_skins.h"
#include "level/enemies/base_enemy.h"
#include "level/enemies/enemy_collision_helper.h"
#include "level/game_helper.h"
#include "level/game_pool_controller.h"
#include "level/kestrel_path_defind.h"
#include "level/kestrel_path_move.h"
#include "level/map_helper.h"
#include "level/map_theme.h"
#include "level/maps/map_builder.h"
#include "level/markers/check_helper.h"
#include "level/markers/destination_helper.h"
#include "level/path_defind.h"
#include "level/path_move_starter.h"
#include "level/podium/podium.h"
#include "level/podium/staircase_labels.h"
#include "level/portals/base_portal.h"
#include "level/portals/portal_trigger_helper.h"
#include "level/road_helper.h"
#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/scene/particle_system.h"

namespace KestrelQuiverfall {
namespace {

// The most a gate adds or multiplies by, a squad's hit points and its coins: far above any map,
// far below where a count or a balance (32 bits) would run out when they meet.
constexpr double kMaxLevelNumber = 1000000.0;
// Seconds a map gives: above zero (a sweep of 0 s would never move).
constexpr double kMaxSeconds = 3600.0;

// The member pointer belongs to BaseArrow, so T must derive from it, and one description then
// serves all the skins. The name is typed beside the type at each call, and nothing here ties the
// two together.
template <class T>
void add_skin(engine::Registry& registry, const char* name) {
  registry.add<T>(name).field("player", &BaseArrow::player);
}

}  // namespace

static void register_track(engine::Registry& registry) {
  registry.add<PathDefind>("PathDefind").field("helper", &PathDefind::helper);
  registry.add<KestrelPathDefind>("KestrelPathDefind")
      .field("pathPoints", &KestrelPathDefind::pathPoints);
  registry.add<KestrelPathMove>("KestrelPathMove")
      .field("path", &KestrelPathMove::path)
      .field("repeat_type", &KestrelPathMove::repeat_type)
      .field("move_type", &KestrelPathMove::move_type)
      .field("is_move", &KestrelPathMove::is_move)
      .field("move_speed", &KestrelPathMove::move_speed, engine::above(0, engine::kWorldExtent))
      .field("judge_distance", &KestrelPathMove::judge_distance,
             engine::above(0, engine::kWorldExtent));
  registry.add<PathMoveStarter>("PathMoveStarter");
  register_map_form(registry);

  registry.add<MapHelper>("MapHelper")
      .field("end_target", &MapHelper::end_target)
      .field("destination", &MapHelper::destination)
      .field("path", &MapHelper::path)
      .field("path_list", &MapHelper::path_list);
  registry.add<MapTheme>("MapTheme")
      .field("theme", &MapTheme::theme)
      .field("table", &MapTheme::table);
  registry.add<RoadHelper>("RoadHelper").field("helper", &RoadHelper::helper);
  registry.add<GameHelper>("GameHelper");

  registry.add<GamePoolController>("GamePoolController")
      .field("pool_type", &GamePoolController::pool_type)
      .field("pool_name", &GamePoolController::pool_name);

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

namespace {

// Still and sweeping gates share these ranges, so some are looser than one class needs. A
// full_offset of 0 passes here, as a still gate has no sweep, and DynamicPortal::check_layout
// refuses it for a sweeping one. Likewise a magnification of 0 passes for "+0", while
// BasePortal::check_layout refuses "X0".
template <class T>
void add_gate(engine::Registry& registry, const char* name) {
  registry.add<T>(name)
      .field("full_offset", &BasePortal::full_offset, engine::between(0, engine::kWorldExtent))
      .field("son", &BasePortal::son)
      .field("type", &BasePortal::type)
      .field("magnification", &BasePortal::magnification, engine::between(0, kMaxLevelNumber))
      .field("time", &BasePortal::time, engine::above(0, kMaxSeconds))
      .field("tips", &BasePortal::tips)
      .field("partner", &BasePortal::partner);
}

// A squad has at least 1 hit point, while default_coin and increase_zoom may be 0; the members
// after them carry no range.
template <class T>
void add_squad(engine::Registry& registry, const char* name) {
  registry.add<T>(name)
      .field("hp", &BaseEnemy::hp, engine::between(1, kMaxLevelNumber))
      .field("default_coin", &BaseEnemy::default_coin, engine::between(0, kMaxLevelNumber))
      .field("increase_zoom", &BaseEnemy::increase_zoom, engine::between(0, kMaxLevelNumber))
      .field("particle_player", &BaseEnemy::particle_player)
      .field("player", &BaseEnemy::player)
      .field("arrow_location", &BaseEnemy::arrow_location);
}

}  // namespace

// A new gate class needs a QF_GATE_CLASS line in base_portal.h as well as a line here; its
// constructor presets type, so add_gate can treat it like the others.
static void register_objects(engine::Registry& registry) {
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

  // Members left out of this list, such as count, climbed and lit, are state that changes during a
  // run, not settings. The range on magnification is wider than the staircase: 1.3 passes it, yet
  // step_of gives 0 for it, as only the multipliers in step_table count as steps.
  registry.add<Podium>("Podium")
      .field("magnification", &Podium::magnification, engine::above(0, kMaxLevelNumber))
      .field("enemy_papa", &Podium::enemy_papa)
      .field("fireworks_effects", &Podium::fireworks_effects)
      .field("text_papa", &Podium::text_papa)
      .field("step_model", &Podium::step_model)
      .field("colour_ramp", &Podium::colour_ramp)
      .field("lit_label_scale", &Podium::lit_label_scale);
  registry.add<FaceCamera>("FaceCamera");
  // Zero is a working value for the last three: with gap 0 boxes may touch, with return_room 0 a
  // hidden label needs no extra space, and with fade_seconds 0 late_update moves alpha the whole
  // way in one frame. At the default gap of 0.15, labels 0.04 and 0.06 high on screen keep 0.15 *
  // 0.04 = 0.006 apart.
  registry.add<StaircaseLabels>("StaircaseLabels")
      .field("label_box", &StaircaseLabels::label_box, engine::above(0, 100))
      .field("gap", &StaircaseLabels::gap, engine::between(0, 2))
      .field("return_room", &StaircaseLabels::return_room, engine::between(0, 2))
      .field("fade_seconds", &StaircaseLabels::fade_seconds, engine::between(0, 5));
  registry.add<FireworkHelper>("FireworkHelper")
      .field("local", &FireworkHelper::local)
      .field("player", &FireworkHelper::player);

  // The tag markers the swarm's sensor meets.
  registry.add<DestinationHelper>("DestinationHelper");
  registry.add<CheckHelper>("CheckHelper");
  registry.add<EnemyCollisionHelper>("EnemyCollisionHelper")
      .field("papa", &EnemyCollisionHelper::papa);
  // A gate's "ban1" needs this one: BasePortal::check_layout refuses a gate without it, since
  // contacts would not reach pair_with.
  registry.add<PortalTriggerHelper>("PortalTriggerHelper");
}

void register_level_components(engine::Registry& registry) {
  register_track(registry);
  register_objects(registry);
}

}  // namespace KestrelQuiverfall
