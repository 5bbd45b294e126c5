#include "level/enemies/base_enemy.h"

#include <algorithm>
#include <limits>

#include "data/holder.h"
#include "level/arrows/base_arrow.h"
#include "level/game_pool_controller.h"
#include "level/podium/podium.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/scene/particle_system.h"

namespace KestrelQuiverfall {
namespace {
constexpr const char* kEnemyTag = "Enemy";
constexpr const char* kPodiumTag = "Podium";

/// A squad stands on a step when its parent is the step's enemy_papa.
bool parent_is_podium(const engine::Transform& t) {
  const engine::Transform* parent = t.parent();
  return parent && parent->game_object().compare_tag(kPodiumTag);
}
}  // namespace

bool BaseEnemy::on_podium() const { return podium.get() != nullptr; }

std::int32_t BaseEnemy::coin_value(std::int32_t coin_level) const {
  const long long value =
      static_cast<long long>(default_coin) +
      static_cast<long long>(increase_zoom) * (static_cast<long long>(coin_level) - 1);
  return static_cast<std::int32_t>(
      std::clamp<long long>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

int BaseEnemy::stuck_arrows() const {
  int n = 0;
  for (const auto& slot : arrow_location)
    if (engine::Transform* t = slot.get()) n += t->child_count();
  return n;
}

std::string BaseEnemy::check_layout() const {
  if (!get_component<engine::BoxCollider>())
    return "squad has no BoxCollider (its contact collider)";
  // Step squads carry the tag too: the level cleanup finds squads by it to recover their arrows.
  if (!game_object().compare_tag(kEnemyTag)) return "a squad must carry the tag \"Enemy\"";
  if (parent_is_podium(transform())) {
    const engine::Transform* step = transform().parent()->parent();
    if (!step || !step->game_object().get_component<Podium>())
      return "squad stands under a \"Podium\"-tagged parent whose parent carries no Podium";
  }
  if (arrow_location.empty()) return "squad has no arrow_location (points where hit arrows stick)";
  for (size_t i = 0; i < arrow_location.size(); ++i)
    if (!arrow_location[i]) return "squad arrow_location item " + std::to_string(i) + " is empty";
  if (!player) return "squad has no 'player' Animator (it plays \"Die\")";
  if (!particle_player) return "squad has no 'particle_player'";
  return {};
}

namespace {
constexpr std::int32_t kMostStuckPerSlot = 256;
}  // namespace

// ---- Shared squad behaviour ----------------------------------------------------------------

void EnemySquad::init_self() {
  my_checker = get_component<engine::BoxCollider>();
  // Every hit sticks an arrow into a slot: the room for them is made with the map, not in the
  // fight (bounded, as a slot gets only its share of a big squad's hits).
  const size_t stuck = static_cast<size_t>(std::clamp<std::int32_t>(hp, 0, kMostStuckPerSlot));
  for (const auto& slot : arrow_location)
    if (engine::Transform* t = slot.get()) t->reserve_children(stuck);
  if (parent_is_podium(transform())) {
    const engine::Transform* step = transform().parent()->parent();
    podium = step ? step->game_object().get_component<Podium>() : nullptr;
    // Steps are fought through the step's own sensor, never by touching the squad.
    cancel_all_collision();
  }
}

bool EnemySquad::under_attack() {
  create_arrow_wiht_me();
  if (hp > std::numeric_limits<std::int32_t>::min()) hp -= 1;
  if (hp > 0) return false;
  cancel_all_collision();
  return true;
}

void EnemySquad::cancel_all_collision() {
  if (engine::BoxCollider* checker = my_checker.get()) checker->set_enabled(false);
}

void EnemySquad::create_arrow_wiht_me() {
  if (arrow_location.empty()) return;
  GamePoolController* pool = GamePoolController::Instance();
  Holder* holder = Holder::instance;
  if (!pool) return;
  const std::int32_t skin = holder ? holder->player_data.choice_arrow : 0;
  if (skin < 0 || static_cast<size_t>(skin) >= pool->pool_type.size()) {
    engine::log_warning("enemy: equipped skin " + std::to_string(skin) +
                        " has no pool item; no arrow sticks");
    return;
  }
  engine::Transform* arrow = pool->get_item(pool->pool_type[static_cast<size_t>(skin)]);
  if (!arrow) return;
  engine::Random& random = engine().random();
  const int index = random.range_int(0, static_cast<int>(arrow_location.size()));
  engine::Transform* slot = arrow_location[static_cast<size_t>(index)].get();
  if (!slot) slot = &transform();
  arrow->set_parent(slot, false);
  arrow->set_local_scale({0.7f, 0.7f, 0.8f});
  const float a = random.range(-10.0f, 10.0f);
  const float b = random.range(-10.0f, 10.0f);
  const float c = random.range(-10.0f, 10.0f);
  arrow->set_local_euler_angles({90.0f + a, b, c});
  arrow->set_local_position({0.0f, 0.0f, 0.0f});
}

std::int32_t EnemySquad::extract_residual_value() {
  if (released_) return 0;  // a fallen squad pays once, however often it is asked
  released_ = true;
  engine::Animator* animator = player.get();
  if (animator) animator->set_enabled(true);
  if (engine::ParticleSystem* particles = particle_player.get()) particles->play();
  if (animator) animator->play("Die");
  // The next squad of a step becomes its parent's first child, which the podium fight relies on.
  transform().set_parent(nullptr, true);
  const PlayerData* record = Holder::record();
  const std::int32_t level = record ? record->coin_increase : 1;
  return coin_value(level);
}

void EnemySquad::clean_arrow() {
  for (const auto& slot_ref : arrow_location) {
    engine::Transform* slot = slot_ref.get();
    if (!slot) continue;
    while (slot->child_count() > 0) {
      engine::Transform* child = slot->child(0);
      if (BaseArrow* arrow = child->game_object().get_component<BaseArrow>()) arrow->destroy_self();
      // Anything that did not leave (no arrow class, or the pool refused it) goes with the squad.
      if (child->parent() == slot)
        child->set_parent(nullptr, true), world().destroy(child->game_object());
    }
  }
  world().destroy(game_object());
}

}  // namespace KestrelQuiverfall
