/*
 * Finds the gate two parents above a sensor and passes it the contacts that begin there; when no
 * gate is found, the contact is dropped.
 */
#include "level/portals/portal_trigger_helper.h"

#include "level/portals/base_portal.h"
#include "platform/physics/physics.h"

namespace KestrelQuiverfall {

BasePortal* PortalTriggerHelper::gate() const {
  const engine::Transform* son = transform().parent();
  const engine::Transform* gate_root = son ? son->parent() : nullptr;
  return gate_root ? gate_root->game_object().get_component<BasePortal>() : nullptr;
}

void PortalTriggerHelper::on_trigger_enter(engine::BoxCollider& other) {
  if (BasePortal* portal = gate()) portal->on_trigger_contact(other);
}

}  // namespace KestrelQuiverfall
