#pragma once
// Enemy squads on the track and on the podium steps. Every arrow the swarm loses against a
// squad is one hit and sticks in its figure; when its hit points run out it falls and releases
// its coin value once.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/game_object.h"

namespace engine {
class Animator;
class BoxCollider;
class ParticleSystem;
}  // namespace engine

namespace KestrelQuiverfall {

class Podium;

class BaseEnemy : public engine::Component {
 public:
  /// Hit points left.
  std::int32_t hp = 1;
  /// Coins at coin-upgrade level 1.
  std::int32_t default_coin = 0;
  /// Extra coins per coin-upgrade level above 1.
  std::int32_t increase_zoom = 0;
  engine::Ref<engine::ParticleSystem> particle_player;
  /// Plays "Die" when the squad falls (it may be disabled while the squad stands).
  engine::Ref<engine::Animator> player;
  /// Where hit arrows stick.
  std::vector<engine::Ref<engine::Transform>> arrow_location;
  /// The squad's own contact collider, found at creation.
  engine::Ref<engine::BoxCollider> my_checker;
  /// The step this squad stands on; none on the track.
  engine::Ref<Podium> podium;

  /// True for a squad standing on a step that still exists.
  bool on_podium() const;
  bool get_on_podium() const { return on_podium(); }

  virtual void init_self() = 0;
  /// One hit; true when this hit made the squad fall.
  virtual bool under_attack() = 0;
  virtual void cancel_all_collision() = 0;
  virtual void create_arrow_wiht_me() = 0;
  /// Makes the squad fall and returns its coin value (0 if it was already released).
  virtual std::int32_t extract_residual_value() = 0;
  /// Gives every stuck arrow back to the pool and destroys the squad.
  virtual void clean_arrow() = 0;

  /// Coin value at a coin-upgrade level, saturating instead of overflowing.
  std::int32_t coin_value(std::int32_t coin_level) const;
  /// Arrows stuck in the figure now.
  int stuck_arrows() const;

  void awake() override { init_self(); }
  std::string check_layout() const override;
};

/// The behaviour every squad class shares; the classes differ only in their template data.
class EnemySquad : public BaseEnemy {
 public:
  void init_self() override;
  bool under_attack() override;
  void cancel_all_collision() override;
  void create_arrow_wiht_me() override;
  std::int32_t extract_residual_value() override;
  void clean_arrow() override;

 private:
  bool released_ = false;
};

class EnemySoldier final : public EnemySquad {};
class EnemySergeant final : public EnemySquad {};
class EnemyLieutenants final : public EnemySquad {};

}  // namespace KestrelQuiverfall
