/*
 * Writes a gate's label, links neighbouring gates, closes both once one is taken and keeps
 * sweeping gates in motion. A contact relayed from the sensor reaches pair_with, which stores the
 * neighbour in partner; trigger_me later follows that link to mark and switch off the pair. For a
 * sweeping gate, init_self starts the first leg and on_move_finished starts the next, so the
 * motion feeds itself. check_layout spells out the object tree and number ranges the other methods
 * count on.
 */
#include "level/portals/base_portal.h"

#include <cmath>

#include "level/contact_tag.h"
#include "level/portals/portal_trigger_helper.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/scene/mesh_renderer.h"

namespace KestrelQuiverfall {
namespace {
constexpr const char* kPortalTag = "Portal";
constexpr const char* kSensorName = "ban1";

const char* type_name(PortalIncreaseType t) {
  switch (t) {
    case PortalIncreaseType::Increase:
      return "Increase";
    case PortalIncreaseType::Reduce:
      return "Reduce";
    case PortalIncreaseType::Multiply:
      return "Multiply";
    case PortalIncreaseType::Division:
      return "Division";
  }
  return "?";
}

// The enum has a fixed 32-bit base, so it can hold a number that is none of the four types;
// label_text needs this test before it indexes tips_type.
bool valid_type(PortalIncreaseType t) {
  const auto raw = static_cast<std::int32_t>(t);
  return raw >= 0 && raw <= 3;
}

engine::BoxCollider* sensor_of(const BasePortal& gate) {
  engine::Transform* son = gate.son.get();
  if (!son) return nullptr;
  engine::Transform* ban1 = son->find(kSensorName);
  return ban1 ? ban1->game_object().get_component<engine::BoxCollider>() : nullptr;
}
}  // namespace

std::string BasePortal::label_text() const {
  const auto raw = static_cast<std::int32_t>(type);
  const std::string sign = valid_type(type) ? tips_type[static_cast<size_t>(raw)] : std::string();
  return sign + std::to_string(magnification);
}

engine::BoxCollider* BasePortal::sensor() const { return sensor_of(*this); }

void BasePortal::write_label() {
  if (engine::TextMesh* label = tips.get()) label->text = label_text();
}

// Climbs from the other sensor to its son and on to the root, where the gate component sits. A
// contact whose tag differs from this gate's own leaves partner as it was, whereas a matching one
// overwrites it.
void BasePortal::pair_with(engine::BoxCollider& other) {
  if (!other.game_object().compare_tag(game_object().tag())) return;
  engine::Transform* parent = other.transform().parent();
  engine::Transform* owner = parent ? parent->parent() : nullptr;
  partner = owner ? owner->game_object().get_component<BasePortal>() : nullptr;
}

void BasePortal::trigger_me() {
  click = true;
  if (engine::BoxCollider* own = sensor()) own->set_enabled(false);
  // Only one step: the partner's own partner is this gate or nobody worth closing.
  if (BasePortal* other = partner.get()) {
    // The fields are set directly instead of calling other->trigger_me(): paired gates may point
    // at each other, and the calls would then never end.
    other->click = true;
    if (engine::BoxCollider* theirs = other->sensor()) theirs->set_enabled(false);
  }
}

std::string BasePortal::check_layout() const {
  if (!valid_type(type))
    return "gate type " + std::to_string(static_cast<std::int32_t>(type)) + " is not 0..3";
  if (type != class_type())
    return std::string("gate placed with type ") + type_name(type) + " but its class needs " +
           type_name(class_type());
  // A factor or divisor starts at 1, while an added or subtracted number may be 0.
  const bool scales = type == PortalIncreaseType::Multiply || type == PortalIncreaseType::Division;
  if (magnification < (scales ? 1 : 0))
    return "gate number " + std::to_string(magnification) +
           (scales ? " must be 1 or more" : " must be 0 or more");
  if (!game_object().compare_tag(kPortalTag)) return "a gate's root must carry the tag \"Portal\"";
  if (!son) return "gate has no 'son' (the moving part holding the sensor \"ban1\")";
  // pair_with and PortalTriggerHelper::gate climb exactly two parents from the sensor, so an extra
  // level in between would hide the gate from them.
  if (son.get() == &transform() || son->parent() != &transform())
    return "gate 'son' must be a direct child of the gate's root";
  engine::Transform* ban1 = son->find(kSensorName);
  if (!ban1)
    return "gate son '" + son->game_object().name() + "' has no child \"ban1\" (the gate's sensor)";
  if (ban1->parent() != son.get()) return "\"ban1\" must be a direct child of the gate's son";
  if (!ban1->game_object().get_component<engine::BoxCollider>())
    return "gate sensor \"ban1\" has no BoxCollider";
  if (!ban1->game_object().get_component<PortalTriggerHelper>())
    return "gate sensor \"ban1\" has no PortalTriggerHelper (pairing would never happen)";
  // pair_with compares the other gate's sensor tag with this gate's root tag, so root and sensor
  // must both carry it.
  if (!ban1->game_object().compare_tag(kPortalTag))
    return "gate sensor \"ban1\" must carry the tag \"Portal\"";
  if (!tips) return "gate has no 'tips' label (a TextMesh)";
  return {};
}

// ---- Dynamic gates -----------------------------------------------------------------------

std::string DynamicPortal::check_layout() const {
  std::string problem = BasePortal::check_layout();
  if (!problem.empty()) return problem;
  // The negated comparison also refuses NaN, for which any ordering test is false; isfinite then
  // stops infinity.
  if (!(full_offset > 0.0f) || !std::isfinite(full_offset))
    return "a sweeping gate needs full_offset > 0";
  if (!(time > 0.0f) || !std::isfinite(time))
    return "a sweeping gate needs time > 0 (seconds of one sweep)";
  return {};
}

void DynamicPortal::init_self() {
  write_label();
  engine::Transform* moving = son.get();
  if (!moving || !(full_offset > 0.0f) || !(time > 0.0f))
    return;  // refused at load; kept safe anyway
  // With full_offset 2 and time 3, a gate at x 0 has 2 of 4 units to go and takes 3 * 2 / 4 = 1.5
  // s; at x 2 it takes the full 3 s. Left of -2 the result would be negative, so it is held at 0.
  const float x = moving->local_position().x;
  // The first leg runs at the sweep's own speed 2F/T, so a gate placed mid-sweep keeps pace.
  const float duration = std::max(0.0f, time * (x + full_offset) / (2.0f * full_offset));
  start_leg(-full_offset, duration);
}

void DynamicPortal::on_move_finished() {
  engine::Transform* moving = son.get();
  if (!moving) return;
  const float next = moving->local_position().x == -full_offset ? full_offset : -full_offset;
  start_leg(next, time);
}

void DynamicPortal::start_leg(float to, float duration) {
  engine::Transform* moving = son.get();
  if (!moving) return;
  leg_ = engine().tweens().move_axis(*moving, engine::Axis::X, to, duration, true);
  // The level may be gone by the time a leg ends: the tween then skips the call.
  leg_.ease(engine::Ease::Linear).on_complete(*this, [](engine::Component& portal) {
    static_cast<DynamicPortal&>(portal).on_move_finished();
  });
}

}  // namespace KestrelQuiverfall
