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

namespace {
/// A list held in a few places on the stack, the rest (rare) on the heap: a press takes what it
/// calls as it stands, as its calls may change the lists, and allocates nothing.
template <class T>
class StackList {
 public:
  void push_back(T item) {
    if (size_ < few_.size())
      few_[size_] = std::move(item);
    else
      more_.push_back(std::move(item));
    ++size_;
  }
  size_t size() const { return size_; }
  const T& operator[](size_t i) const { return i < few_.size() ? few_[i] : more_[i - few_.size()]; }

 private:
  std::array<T, 8> few_{};
  std::vector<T> more_;
  size_t size_ = 0;
};
}  // namespace

void UiEvent::invoke(GameObject& self) const {
  // The listeners as they are now: a listener may add listeners (they wait for the next press),
  // clear them, or destroy the element.
  StackList<std::shared_ptr<const std::function<void()>>> now;
  for (const auto& f : listeners) now.push_back(f);
  const ObjectHandle self_handle = handle_of(self);
  for (size_t i = 0; i < now.size(); ++i)
    if (now[i] && *now[i]) (*now[i])();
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
    // The carriers first: a handler may add or remove components.
    StackList<Component*> carriers;
    for (const auto& c : target->components())
      if (c->type() == type && !c->destroyed()) carriers.push_back(c.get());
    if (carriers.size() == 0)
      log_warning("ui: object '" + target->name() + "' carries no " + b.component);
    for (size_t k = 0; k < carriers.size(); ++k) it->second(*carriers[k]);
    if (!self_handle.alive()) return;
  }
}

bool FieldTraits<UiEvent>::parse(const nlohmann::json& v, UiEvent& out, FieldContext& ctx,
                                 std::string& error) {
  const nlohmann::json list = v.is_array() ? v : nlohmann::json::array({v});
  return FieldTraits<std::vector<UiBinding>>::parse(list, out.bindings, ctx, error);
}

}  // namespace engine
