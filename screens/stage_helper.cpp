#include "screens/stage_helper.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "level/arrows/base_arrow.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/scene/mesh_renderer.h"

namespace KestrelQuiverfall {

StageHelper* StageHelper::instance = nullptr;

namespace {

constexpr float kSlideSeconds = 0.5f;
// Where the stage starts its slide in, and where it slides out to: below and in front of the
// rest position, so the arrow rises into view and sinks away.
constexpr glm::vec3 kSlideInFrom{2494.14f, -1.96f, -6.24f};
constexpr glm::vec3 kSlideOutTo{2500.0f, 1.08f, 3.89f};
constexpr glm::vec3 kDefaultRest{2498.0f, 0.0f, 0.0f};
// Skins differ a lot in size; each is scaled so that the room it sweeps as the turntable turns
// fills this much of the stage camera's view (a margin for the show animation's overshoot).
// Without a camera frame, its longest side is scaled to kStageExtent world units; without a
// renderer to measure with, the default skin's scale.
constexpr float kViewFill = 0.87f;
// Points around the swept room's rims: its bulge between them is under 1% of its radius.
constexpr int kRimPoints = 24;
constexpr float kStageExtent = 3.6f;
constexpr float kUnmeasuredScale = 3.0f;

// The bounds of every model under `arrow`, in `arrow`'s own space.
bool model_bounds(engine::Engine& eng, const engine::Transform& arrow, engine::Bounds& out) {
  engine::Renderer* renderer = eng.renderer();
  if (!renderer) return false;
  const glm::mat4 to_arrow = arrow.world_to_local();
  bool any = false;
  for (const engine::MeshRenderer* mr :
       arrow.game_object().get_components_in_children<engine::MeshRenderer>(true)) {
    const engine::MeshData* data = renderer->mesh_data(renderer->mesh(mr->model));
    if (!data || data->vertices.empty()) continue;
    const glm::mat4 m = to_arrow * mr->transform().local_to_world();
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 corner((i & 1) ? data->bounds.max.x : data->bounds.min.x,
                             (i & 2) ? data->bounds.max.y : data->bounds.min.y,
                             (i & 4) ? data->bounds.max.z : data->bounds.min.z);
      const glm::vec3 p(m * glm::vec4(corner, 1.0f));
      out.min = any ? glm::min(out.min, p) : p;
      out.max = any ? glm::max(out.max, p) : p;
      any = true;
    }
  }
  return any;
}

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
  // Measured before it is posed: centred on the stage's point by its own bounds.
  engine::Bounds bounds;
  measured_ = model_bounds(engine(), arrow, bounds);
  centre_ = measured_ ? bounds.center() : glm::vec3(0.0f);
  half_size_ = measured_ ? bounds.size() * 0.5f : glm::vec3(0.0f);
  arrow.set_local_euler_angles({-20.0f, 0.0f, 0.0f});
  arrow.set_local_scale({1.0f, 1.0f, 1.0f});
  late_update();
  m_tween = engine().tweens().move(transform(), late, kSlideSeconds);
  start_sequence(active_arrow_show());
}

float StageHelper::fitted_scale(const glm::quat& pose) const {
  if (!measured_) return kUnmeasuredScale;
  const float longest = 2.0f * std::max({half_size_.x, half_size_.y, half_size_.z});
  const float fallback = longest > 1e-4f ? kStageExtent / longest : kUnmeasuredScale;
  const engine::Camera* cam = camera ? camera->get_component<engine::Camera>() : nullptr;
  if (!cam) return fallback;
  // The room the posed skin sweeps about the turntable's upright axis: a cylinder.
  float radius = 0.0f, half_height = 0.0f;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner = pose * glm::vec3((i & 1) ? half_size_.x : -half_size_.x,
                                              (i & 2) ? half_size_.y : -half_size_.y,
                                              (i & 4) ? half_size_.z : -half_size_.z);
    radius = std::max(radius, std::hypot(corner.x, corner.z));
    half_height = std::max(half_height, std::abs(corner.y));
  }
  std::array<glm::vec3, 2 * kRimPoints> rims;
  for (int i = 0; i < kRimPoints; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kRimPoints;
    const glm::vec3 around(radius * std::cos(a), 0.0f, radius * std::sin(a));
    rims[2 * i] = around + glm::vec3(0.0f, half_height, 0.0f);
    rims[2 * i + 1] = around - glm::vec3(0.0f, half_height, 0.0f);
  }
  // Fitted where the skin comes to rest, so that it keeps its size while it slides in.
  const float room = cam->fit_scale(late, rims);
  return room > 0.0f ? kViewFill * room : fallback;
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
  if (!ready) return;
  transform().set_position(late);
  const float y = transform().local_euler_angles().y;
  transform().set_local_euler_angles({0.0f, y + offset, 0.0f});
}

void StageHelper::late_update() {
  if (transform().child_count() == 0) return;
  // The stage carries the fit, so that the skin's own animation may scale and turn the skin.
  engine::Transform& arrow = *transform().child(0);
  const float scale = fitted_scale(arrow.local_rotation());
  transform().set_local_scale({scale, scale, scale});
  arrow.set_local_position(-(arrow.local_rotation() * (centre_ * arrow.local_scale())));
}

}  // namespace KestrelQuiverfall
