#include "platform/ui/ui_event.h"

#include <array>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace engine {

bool FieldTraits<UiBinding>::parse(const nlohmann::json& v, UiBinding& out, FieldContext& ctx,
                                   std::string& error) {
  std::string call;
  std::string target;
  if (v.is_string()) {
    call = v.get<std::string>();
  } else if (v.is_object() && v.contains("call") && v["call"].is_string()) {
    call = v["call"].get<std::string>();
    if (v.contains("target")) {
      if (!v["target"].is_string())
        return error = "a binding's \"target\" is the path of an object", false;
      target = v["target"].get<std::string>();
    }
  } else {
    return error = "expected \"Type.handler\" or {\"target\": path, \"call\": \"Type.handler\"}",
           false;
  }
  const size_t dot = call.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == call.size())
    return error = "binding '" + call + "' is not of the form Type.handler", false;
  out.component = call.substr(0, dot);
  out.handler = call.substr(dot + 1);
  out.own_object = target.empty();
  if (!target.empty()) {
    UiBinding* slot = &out;
    const std::string component = out.component;
    const std::string handler = out.handler;
    ctx.defer(target, [slot, target, component, handler](GameObject& found, std::string& err) {
      const ComponentType* type = found.engine().registry().find(component);
      if (!type) return err = "binding names unknown component type '" + component + "'", false;
      if (!type->handlers.count(handler))
        return err = "component type '" + component + "' has no handler '" + handler + "'", false;
      bool carries = false;
      for (const auto& c : found.components()) carries = carries || c->type() == type;
      if (!carries) return err = "object '" + target + "' carries no " + component, false;
      slot->target = &found;
      return true;
    });
  }
  return true;
}

void UiEvent::invoke(GameObject& self) const {
  // The listeners as they are now, held in a few places on the stack: a listener may add
  // listeners (they wait for the next press), clear them, or destroy the element.
  constexpr size_t kFew = 8;
  using Listener = std::shared_ptr<const std::function<void()>>;
  std::array<Listener, kFew> few;
  std::vector<Listener> more;
  const size_t listener_count = listeners.size();
  for (size_t i = 0; i < listener_count; ++i) {
    if (i < kFew)
      few[i] = listeners[i];
    else
      more.push_back(listeners[i]);
  }
  const ObjectHandle self_handle = handle_of(self);
  for (size_t i = 0; i < listener_count; ++i) {
    const Listener& f = i < kFew ? few[i] : more[i - kFew];
    if (f && *f) (*f)();
  }
  // An element destroyed at once by a listener takes its bindings with it.
  if (!self_handle.alive()) return;
  const size_t binding_count = bindings.size();
  for (size_t i = 0; i < binding_count && i < bindings.size(); ++i) {
    const UiBinding& b = bindings[i];
    GameObject* target = b.own_object ? self_handle.get() : b.target.get();
    if (!target) continue;
    const Registry& registry = target->engine().registry();
    const ComponentType* type = registry.find(b.component);
    if (!type) {
      log_warning("ui: binding names unknown component type '" + b.component + "'");
      continue;
    }
    auto it = type->handlers.find(b.handler);
    if (it == type->handlers.end()) {
      log_warning("ui: " + b.component + " has no handler '" + b.handler + "'");
      continue;
    }
    // The carriers first, in a few places on the stack: a handler may add or remove components.
    std::array<Component*, kFew> carriers{};
    size_t found = 0;
    std::vector<Component*> more_carriers;
    for (const auto& c : target->components()) {
      if (c->type() != type || c->destroyed()) continue;
      if (found < kFew)
        carriers[found++] = c.get();
      else
        more_carriers.push_back(c.get());
    }
    if (found == 0) log_warning("ui: object '" + target->name() + "' carries no " + b.component);
    const auto& handler = it->second;
    for (size_t k = 0; k < found; ++k) handler(*carriers[k]);
    for (Component* c : more_carriers) handler(*c);
    if (!self_handle.alive()) return;
  }
}

bool FieldTraits<UiEvent>::parse(const nlohmann::json& v, UiEvent& out, FieldContext& ctx,
                                 std::string& error) {
  const nlohmann::json list = v.is_array() ? v : nlohmann::json::array({v});
  return FieldTraits<std::vector<UiBinding>>::parse(list, out.bindings, ctx, error);
}

}  // namespace engine
