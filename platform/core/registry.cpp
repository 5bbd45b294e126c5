#include "platform/core/registry.h"

namespace engine {

bool Registry::invoke_handler(GameObject& object, std::string_view name) const {
  bool any = false;
  // Copy: a handler may add components to the object.
  std::vector<Component*> components;
  for (const auto& c : object.components()) components.push_back(c.get());
  for (Component* c : components) {
    const ComponentType* type = c->type();
    if (!type) continue;
    auto it = type->handlers.find(name);
    if (it == type->handlers.end()) continue;
    it->second(*c);
    any = true;
  }
  return any;
}

}  // namespace engine
