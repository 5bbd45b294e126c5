#pragma once
// What an element does when pressed or dragged: handlers added from code, and handlers bound by
// name in content so that a template can wire a button without any code.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

namespace engine {

/// A handler bound by name in content: "Type.handler" on the object at `target` (a path in the
/// template; the element's own object when none is given).
struct UiBinding {
  Ref<GameObject> target;
  bool own_object = true;
  std::string component;
  std::string handler;
};

template <>
struct FieldTraits<UiBinding> {
  static bool parse(const nlohmann::json& v, UiBinding& out, FieldContext& ctx, std::string& error);
};

/// Handlers from code and from content, called in that order.
struct UiEvent {
  // Shared, so that a press holds each handler it calls however the list changes meanwhile,
  // without copying the list (a press allocates nothing).
  std::vector<std::shared_ptr<const std::function<void()>>> listeners;
  std::vector<UiBinding> bindings;
  void add(std::function<void()> f) {
    listeners.push_back(std::make_shared<const std::function<void()>>(std::move(f)));
  }
  void clear() { listeners.clear(); }
  /// `self` is the element's object (the target of bindings without a path).
  void invoke(GameObject& self) const;
};

/// One binding or a list of them.
template <>
struct FieldTraits<UiEvent> {
  static bool parse(const nlohmann::json& v, UiEvent& out, FieldContext& ctx, std::string& error);
};

}  // namespace engine
