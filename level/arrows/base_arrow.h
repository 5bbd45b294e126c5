#pragma once
// The base of every arrow skin: how an arrow goes back to the pool, how the pool cleans it,
// and how it plays its show animation on the shop's stage.
#include "platform/core/game_object.h"
#include "platform/pool/pool.h"

namespace engine {
class Animator;
}

namespace KestrelQuiverfall {

class BaseArrow : public engine::Component, public engine::PoolReturnHook {
 public:
  engine::Ref<engine::Animator> player;

  /// Called by the pool when it takes the arrow back.
  void on_pool_return() override = 0;
  /// Leaves its parent and goes back to the pool.
  virtual void destroy_self() = 0;
  /// Plays the show animation (the shop's preview stage).
  virtual void show_self() = 0;

 protected:
  /// Parent none, then back to the pool front's pool. An arrow that no pool owns (or with no
  /// pool front) is destroyed instead, so it never lingers at the scene root.
  void give_back_to_pool();
};

}  // namespace KestrelQuiverfall
