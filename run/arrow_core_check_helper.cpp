#include "run/arrow_core_check_helper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "data/holder.h"
#include "level/enemies/base_enemy.h"
#include "level/map_helper.h"
#include "level/path_defind.h"
#include "level/podium/podium.h"
#include "level/portals/base_portal.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/scene/particle_system.h"
#include "run/arrow_papa_controller.h"
#include "run/game_controller.h"
#include "services/analytics/td_scenes.h"
#include "services/vibration/jni_android.h"

namespace KestrelQuiverfall {
namespace {
constexpr const char* kTopStep = "Podiums/Podium (20)";

/// The first squad standing on a step; anything else parked under enemy_papa is not fought.
BaseEnemy* first_squad(engine::Transform& enemy_papa) {
  for (engine::Transform* child : enemy_papa.children())
    if (auto* enemy = child->game_object().get_component<BaseEnemy>()) return enemy;
  return nullptr;
}

/// A podium squad's coins go into the run's pot.
void bank(BaseEnemy& enemy, GameController* game) {
  const std::int32_t value = enemy.extract_residual_value();
  if (game) game->get_enemy_residual_value(value);
}

/// A track squad's coins go straight into the record.
void reward(BaseEnemy& enemy, GameController* game) {
  const std::int32_t value = enemy.extract_residual_value();
  if (game) game->killed_enemy_rewarded(value, enemy.transform().position());
}
}  // namespace

GameController* ArrowCoreCheckHelper::game() {
  if (!game_) game_ = GameController::Instance();
  return game_.get();
}

void ArrowCoreCheckHelper::awake() {
  // One step's contacts come as a list, so that they are met in track order, not world x.
  if (auto* sensor = get_component<engine::BoxCollider>()) sensor->contacts_as_list = true;
  engine::Transform* parent = transform().parent();
  papa = parent ? parent->game_object().get_component<ArrowPapaController>() : nullptr;
}

std::string ArrowCoreCheckHelper::check_layout() const {
  if (!get_component<engine::BoxCollider>())
    return "the arrow core has no BoxCollider (the swarm's sensor)";
  const engine::Transform* parent = transform().parent();
  if (!parent || !parent->game_object().get_component<ArrowPapaController>())
    return "the arrow core's parent carries no ArrowPapaController";
  return {};
}

void ArrowCoreCheckHelper::update() {
  ArrowPapaController* swarm = papa.get();
  if (!swarm) return;
  fight_sound_.tick(static_cast<float>(engine().time().delta),
                    [swarm](const std::string& clip) { swarm->play_sound(clip); });
}

engine::Sequence ArrowCoreCheckHelper::win_pattern() {
  vibrate(kStepPulse);
  co_await engine::wait_real_seconds(0.15f);
  vibrate(kStepPulse);
  co_await engine::wait_real_seconds(0.15f);
  vibrate(kFightPulse * 2);
}

void ArrowCoreCheckHelper::vibrate(int times) {
  const Holder* holder = Holder::instance;
  if (!holder || !holder->player_data.vibrate_state) return;
  if (JniAndroid* bridge = JniAndroid::Instance) bridge->CreateVibrator(times);
}

BasePortal* ArrowCoreCheckHelper::gate_of(engine::BoxCollider& sensor) {
  if (!sensor.game_object().compare_tag(contact_tag::portal)) return nullptr;
  engine::Transform* son = sensor.transform().parent();
  engine::Transform* gate = son ? son->parent() : nullptr;
  return gate ? gate->game_object().get_component<BasePortal>() : nullptr;
}

float ArrowCoreCheckHelper::fit_in(engine::BoxCollider& sensor) const {
  const auto* core = get_component<engine::BoxCollider>();
  if (!core) return 0.0f;
  const engine::WorldBox gate = engine::world_box(sensor), mine = engine::world_box(*core);
  const glm::vec3 across = gate.axes[0];
  const float offset = glm::dot(mine.center - gate.center, across);
  float reach = 0.0f;  // the core's half width across the gate
  for (int i = 0; i < 3; ++i) reach += mine.half[i] * std::abs(glm::dot(mine.axes[i], across));
  const float overlap =
      std::min(offset + reach, gate.half[0]) - std::max(offset - reach, -gate.half[0]);
  const bool centre_inside = std::abs(offset) <= gate.half[0];
  // Any overlap is far below the bonus: a centre inside wins over a wider overlap.
  return (centre_inside ? 1.0e6f : 0.0f) + std::max(0.0f, overlap);
}

void ArrowCoreCheckHelper::on_trigger_contacts(const std::vector<engine::BoxCollider*>& others) {
  GameController* game = this->game();
  const PathDefind* track = game && game->map_helper ? game->map_helper->path.get() : nullptr;
  std::vector<Met>& met = met_;
  met.clear();
  for (engine::BoxCollider* other : others) {
    const glm::vec3 where = engine::world_box(*other).center;
    // With no track (a test rig), the swarm flies along +z.
    met.push_back({other, engine::handle_of(other->game_object()),
                   track ? track->progress_of(where) : where.z});
  }
  // A few contacts at a time: an insertion sort is stable and, unlike std::stable_sort, needs no
  // buffer of its own.
  for (size_t i = 1; i < met.size(); ++i)
    for (size_t j = i; j > 0 && met[j].progress < met[j - 1].progress; --j)
      std::swap(met[j], met[j - 1]);

  // Both gates of a pair in one step: the one that fits the core less is dropped here, and
  // taking the other closes it.
  std::vector<char>& dropped = dropped_;
  dropped.assign(met.size(), 0);
  for (size_t i = 0; i < met.size(); ++i) {
    BasePortal* gate = gate_of(*met[i].other);
    if (!gate || dropped[i]) continue;
    for (size_t j = i + 1; j < met.size(); ++j) {
      BasePortal* other_gate = gate_of(*met[j].other);
      if (dropped[j] || !other_gate || other_gate == gate) continue;
      if (gate->partner.get() != other_gate && other_gate->partner.get() != gate) continue;
      if (fit_in(*met[j].other) > fit_in(*met[i].other)) {
        dropped[i] = 1;
        break;
      }
      dropped[j] = 1;
    }
  }
  for (size_t i = 0; i < met.size(); ++i) {
    if (dropped[i] || !met[i].handle.alive() || met[i].other->destroyed()) continue;
    on_trigger_enter(*met[i].other);
  }
}

void ArrowCoreCheckHelper::on_trigger_enter(engine::BoxCollider& other) {
  // After the end of a run nothing acts on it: a gate sweeping into a lost swarm adds nothing.
  if (const ArrowPapaController* swarm = papa.get(); swarm && swarm->run_over()) return;
  engine::GameObject& object = other.game_object();
  if (object.compare_tag(contact_tag::destination)) {
    on_trigger_destination();
  } else if (object.compare_tag(contact_tag::podium)) {
    vibrate(kStepPulse);
    if (auto* podium = object.get_component<Podium>()) on_trigger_podium(*podium);
  } else if (object.compare_tag(contact_tag::check)) {
    on_trigger_check();
  } else if (object.compare_tag(contact_tag::enemy)) {
    if (auto* enemy = object.get_component<BaseEnemy>()) on_trigger_enemy(*enemy);
  } else if (object.compare_tag(contact_tag::portal)) {
    vibrate(kGatePulse);
    engine::Transform* son = other.transform().parent();
    engine::Transform* gate = son ? son->parent() : nullptr;
    if (auto* portal = gate ? gate->game_object().get_component<BasePortal>() : nullptr)
      on_trigger_portal(*portal);
  }
}

void ArrowCoreCheckHelper::on_trigger_destination() {
  GameController* game = this->game();
  if (game && game->map_helper)
    if (engine::Transform* top = game->map_helper->transform().find(kTopStep))
      if (auto* podium = top->game_object().get_component<Podium>()) podium->light_fireworks();
  if (ArrowPapaController* swarm = papa.get()) swarm->trigger_destination();
}

void ArrowCoreCheckHelper::on_trigger_podium(Podium& podium) {
  ArrowPapaController* swarm = papa.get();
  if (!swarm) return;
  GameController* game = this->game();
  // Each step climbed rings a little higher than the one before.
  swarm->play_sound("step" + std::to_string(podium.count));
  podium.trigger_podium();
  if (game) game->update_magnification(podium.magnification);
  engine::Transform* squads = podium.enemy_papa.get();
  for (;;) {
    BaseEnemy* first = squads ? first_squad(*squads) : nullptr;
    if (!first) {
      // Step cleared: the wall widens and the swarm flies on to the next step.
      swarm->rearrange_arrow();
      if (game) game->update_magnification(podium.magnification);
      return;
    }
    if (!swarm->consume_arrows() || swarm->Arrow_Number() < 1) break;
    fight_sound_.hit();
    if (first->under_attack()) fell(*first), bank(*first, game);
  }
  // Out of arrows here: one last hit, fireworks, and the run is won on this step.
  fight_sound_.hit();
  if (BaseEnemy* first = first_squad(*squads); first && first->under_attack())
    fell(*first), bank(*first, game);
  podium.light_fireworks();
  start_sequence(win_pattern());
  swarm->arrow_exhausted(true);
  const PlayerData* record = Holder::record();
  const std::int32_t level = record ? record->default_model_level : 0;
  TdScenes::Instance(world()).event_custom(
      "关卡" + std::to_string(static_cast<long long>(level) + 1), "奖励倍数",
      Podium::shortest_text(podium.magnification));
}

void ArrowCoreCheckHelper::fell(BaseEnemy&) { fight_sound_.fall(); }

void ArrowCoreCheckHelper::on_trigger_check() {
  if (ArrowPapaController* swarm = papa.get()) swarm->rearrange_arrow(0);
  world().for_each<Podium>([](Podium& podium) { podium.active_podium(); });
}

void ArrowCoreCheckHelper::on_trigger_enemy(BaseEnemy& enemy) {
  if (enemy.get_on_podium()) return;
  ArrowPapaController* swarm = papa.get();
  if (!swarm) return;
  vibrate(kFightPulse);
  for (;;) {
    fight_sound_.hit();
    if (!swarm->consume_arrows() || swarm->Arrow_Number() < 1) break;
    if (enemy.under_attack()) {
      fell(enemy);
      reward(enemy, game());
      return;
    }
  }
  // The last arrow is spent: the squad takes one more hit and the run is lost either way.
  if (enemy.under_attack()) fell(enemy), reward(enemy, game());
  swarm->arrow_exhausted(false);
}

void ArrowCoreCheckHelper::on_trigger_portal(BasePortal& portal) {
  if (portal.Click()) return;
  ArrowPapaController* swarm = papa.get();
  portal.trigger_me();
  if (!swarm) return;
  const std::int32_t m = portal.magnification;
  switch (portal.type) {
    case PortalIncreaseType::Increase: {
      swarm->play_sound("increase");
      const long long room =
          std::numeric_limits<std::int32_t>::max() - static_cast<long long>(swarm->Arrow_Number());
      swarm->increase_arrow(static_cast<int>(std::clamp<long long>(m, 0, std::max(0LL, room))));
      break;
    }
    case PortalIncreaseType::Reduce:
      swarm->play_sound("consume");
      if (engine::ParticleSystem* p = swarm->consume_particle_player.get()) p->play();
      swarm->reduce_arrow(m);
      break;
    case PortalIncreaseType::Multiply: {
      swarm->play_sound("increase");
      // A big swarm through a big gate must not wrap into a negative count.
      const long long n = swarm->Arrow_Number();
      const long long room = std::numeric_limits<std::int32_t>::max() - n;
      const long long extra =
          std::clamp<long long>(n * (static_cast<long long>(m) - 1), 0, std::max(0LL, room));
      swarm->increase_arrow(static_cast<int>(extra));
      break;
    }
    case PortalIncreaseType::Division:
      swarm->play_sound("consume");
      if (engine::ParticleSystem* p = swarm->consume_particle_player.get()) p->play();
      swarm->division_arrow(m);
      break;
  }
}

}  // namespace KestrelQuiverfall
