#include "level/arrows/arrow_skins.h"

#include "data/holder.h"
#include "platform/anim/animator.h"

namespace KestrelQuiverfall {

void PooledSkinArrow::on_pool_return() {
  // Enemies tilt and shrink the arrows stuck in them; the next holder expects a clean arrow.
  transform().set_position({0.0f, 0.0f, 0.0f});
  transform().set_local_scale({1.0f, 1.0f, 1.0f});
}

void PooledSkinArrow::destroy_self() { give_back_to_pool(); }

void PooledSkinArrow::show_self() {
  engine::Animator* animator = player.get();
  if (!animator) return;
  animator->set_enabled(true);
  if (const Holder* holder = Holder::instance) animator->speed = holder->show_speed;
  animator->play("ShowArrow");
}

void WoodenArrow::destroy_self() { give_back_to_pool(); }

void WoodenArrow::show_self() {
  if (engine::Animator* animator = player.get()) animator->play("ShowBarbecueArrow");
}

}  // namespace KestrelQuiverfall
