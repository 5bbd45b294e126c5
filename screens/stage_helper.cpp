#include "screens/stage_helper.h"

#include "level/arrows/base_arrow.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/world.h"

namespace KestrelQuiverfall {

StageHelper* StageHelper::instance = nullptr;

namespace {

constexpr float kSlideSeconds = 0.5f;
// Where the stage starts its slide in, and where it slides out to: below and in front of the
// rest position, so the arrow rises into view and sinks away.
constexpr glm::vec3 kSlideInFrom{2494.14f, -1.96f, -6.24f};
constexpr glm::vec3 kSlideOutTo{2500.0f, 1.08f, 3.89f};
constexpr glm::vec3 kDefaultRest{2498.0f, 0.0f, 0.0f};

}  // namespace

void StageHelper::awake() {
  if (!instance) instance = this;
  if (late == glm::vec3(0.0f)) late = kDefaultRest;
}

void StageHelper::on_destroy() {
  if (instance == this) instance = nullptr;
}

void StageHelper::init_self(engine::Transform* arrow) {
  if (!arrow) return;
  game_object().set_active(true);
  if (transform().child_count() > 0) {
    out_stage(arrow);
    return;
  }
  place(*arrow);
}

void StageHelper::place(engine::Transform& arrow) {
  arrow.set_parent(&transform(), false);
  transform().set_position(kSlideInFrom);
  transform().set_local_euler_angles({0.0f, 30.0f, 0.0f});
  arrow.set_local_position({0.0f, 0.0f, 0.0f});
  arrow.set_local_euler_angles({-20.0f, 0.0f, 0.0f});
  arrow.set_local_scale({3.0f, 3.0f, 3.0f});
  m_tween = engine().tweens().move(transform(), late, kSlideSeconds);
  start_sequence(active_arrow_show());
}

void StageHelper::out_stage(engine::Transform* arrow) {
  m_tween = engine().tweens().move(transform(), kSlideOutTo, kSlideSeconds);
  ready = false;
  drop_waiting();
  waiting_.reset(arrow);
  start_sequence(create_new_arrow(waiting_));
}

void StageHelper::drop_waiting() {
  if (engine::Transform* arrow = waiting_.get()) world().destroy_immediate(arrow->game_object());
  waiting_.reset(nullptr);
}

void StageHelper::on_disable() { drop_waiting(); }

engine::Sequence StageHelper::create_new_arrow(engine::Ref<engine::Transform> arrow) {
  co_await engine::wait_real_seconds(kSlideSeconds);
  // A newer change took over: that one's sequence does the swap.
  if (!arrow || !(waiting_ == arrow.get())) co_return;
  if (transform().child_count() > 0) {
    engine::GameObject& old = transform().child(0)->game_object();
    if (auto* animator = old.get_component<engine::Animator>()) animator->set_enabled(false);
    // The arrow on show never goes back to the pool: its scale and pose are the stage's.
    world().destroy_immediate(old);
  }
  co_await engine::end_of_frame();
  if (!arrow || !(waiting_ == arrow.get())) co_return;
  waiting_.reset(nullptr);
  place(*arrow);
}

engine::Sequence StageHelper::active_arrow_show() {
  co_await engine::wait_real_seconds(kSlideSeconds);
  if (transform().child_count() > 0)
    if (auto* skin = transform().child(0)->game_object().get_component<BaseArrow>())
      skin->show_self();
  ready = true;
}

void StageHelper::update() {
  if (ready) {
    transform().set_position(late);
    const float y = transform().local_euler_angles().y;
    transform().set_local_euler_angles({0.0f, y + offset, 0.0f});
  } else if (transform().child_count() > 0) {
    transform().child(0)->set_local_position({0.0f, 0.0f, 0.0f});
  }
}

}  // namespace KestrelQuiverfall
