#pragma once
// Objects and components. An object has a name, a tag, an active flag, one transform and its
// components; only objects active in the hierarchy update, receive contacts and are found.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/sequence.h"
#include "platform/core/transform.h"
#include "platform/core/type_slot.h"

namespace engine {

class BoxCollider;
class Component;
class ComponentType;
template <class T>
T* component_cast(Component* component);
class Engine;
class World;

class GameObject {
 public:
  GameObject(World& world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  /// Runs on_enable / on_disable (and a first awake) on the objects whose state changes.
  void set_active(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  World& world() const { return world_; }
  Engine& engine() const;
  /// True once destroy() was asked for (the object goes at the end of the frame).
  bool pending_destroy() const { return pending_destroy_; }

  /// Adds a component; on an active object it wakes at once (awake, on_enable; start later).
  template <class T, class... Args>
  T& add_component(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* get_component() const {
    // The UI walks ask each of their objects for the same few types every frame: the last answers
    // are kept (a component is never taken off an object, and a new one clears them).
    const std::size_t key = type_slot<T>() + 1;
    for (const FoundComponent& f : found_)
      if (f.key == key) return static_cast<T*>(f.typed);
    T* found = nullptr;
    for (const auto& c : components_)
      if ((found = component_cast<T>(c.get()))) break;
    found_[found_next_] = {key, found};
    found_next_ = (found_next_ + 1) % kFoundKept;
    return found;
  }
  template <class T>
  std::vector<T*> get_components() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = component_cast<T>(c.get())) out.push_back(t);
    return out;
  }
  /// This object first, then its descendants depth-first.
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const;
  template <class T>
  std::vector<T*> get_components_in_children(bool include_inactive = false) const;
  /// This object first, then its ancestors.
  template <class T>
  T* get_component_in_parent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Internal: used by World and Transform.
  void attach(std::unique_ptr<Component> component);
  template <class T>
  void append_components_in_children(std::vector<T*>& out, bool include_inactive) const;
  void on_parent_changed();
  void refresh_active_in_hierarchy(bool waking);
  std::uint32_t slot() const { return slot_; }
  std::uint32_t generation() const { return generation_; }

 private:
  friend class World;
  World& world_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool pending_destroy_ = false;
  bool built_ = false;  // false while a template is still being built
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  struct FoundComponent {
    std::size_t key = 0;    // type_slot + 1; 0: empty
    void* typed = nullptr;  // the answer as a T*, or nullptr for none
  };
  static constexpr std::size_t kFoundKept = 4;
  mutable FoundComponent found_[kFoundKept];
  mutable std::size_t found_next_ = 0;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

class Component {
 public:
  virtual ~Component() = default;

  GameObject& game_object() const { return *object_; }
  Transform& transform() const { return object_->transform(); }
  World& world() const { return object_->world(); }
  Engine& engine() const { return object_->engine(); }

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  /// Enabled and on an object active in the hierarchy.
  bool is_active_and_enabled() const {
    return enabled_ && object_ && object_->active_in_hierarchy();
  }
  const ComponentType* type() const { return type_; }

  template <class T>
  T* get_component() const {
    return object_->get_component<T>();
  }

  // Lifecycle, in this order (see design notes): awake once; on_enable each activation; start
  // once before the first update; update each frame; fixed_update each fixed step.
  virtual void awake() {}
  virtual void on_enable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void fixed_update() {}
  virtual void late_update() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  /// A trigger contact began between a collider of this object and `other`.
  virtual void on_trigger_enter(BoxCollider& /*other*/) {}
  /// Every contact that began in one physics step, for a collider that asked for them as a
  /// list (`BoxCollider::contacts_as_list`): the receiver picks the order and may drop some.
  virtual void on_trigger_contacts(const std::vector<BoxCollider*>& others) {
    for (BoxCollider* other : others) on_trigger_enter(*other);
  }
  /// Called once a template is built, before anything wakes: a non-empty text says which part
  /// of the layout this component needs is missing, and the load fails with it.
  virtual std::string check_layout() const { return {}; }
  /// The application was paused (true) or resumed (false).
  virtual void on_application_pause(bool /*paused*/) {}

  /// Starts a timed sequence owned by this component (see sequence.h).
  SequenceHandle start_sequence(Sequence sequence);
  void stop_sequence(SequenceHandle handle);

  // Internal lifecycle state, driven by World.
  void bind(GameObject& object, const ComponentType* type) {
    object_ = &object;
    type_ = type;
  }
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }
  bool enable_sent() const { return enable_sent_; }
  void run_awake();
  void run_enable();
  void run_disable();
  void run_start();
  void mark_destroyed() { destroyed_ = true; }
  bool destroyed() const { return destroyed_; }
  /// runtime_type_slot of this component's own class, looked up once.
  std::size_t class_slot() const {
    if (class_slot_ == kNoSlot) class_slot_ = runtime_type_slot(typeid(*this));
    return class_slot_;
  }

 private:
  static constexpr std::size_t kNoSlot = ~std::size_t{0};
  mutable std::size_t class_slot_ = kNoSlot;
  GameObject* object_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enable_sent_ = false;
  bool destroyed_ = false;
};

template <class T>
T* GameObject::get_component_in_children(bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_) return nullptr;
  if (T* t = get_component<T>()) return t;
  for (Transform* c : transform_.children())
    if (T* t = c->game_object().get_component_in_children<T>(include_inactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::get_components_in_children(bool include_inactive) const {
  std::vector<T*> out;
  append_components_in_children(out, include_inactive);
  return out;
}

template <class T>
void GameObject::append_components_in_children(std::vector<T*>& out, bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_) return;
  for (const auto& c : components_)
    if (auto* t = component_cast<T>(c.get())) out.push_back(t);
  for (Transform* c : transform_.children())
    c->game_object().append_components_in_children(out, include_inactive);
}

/// dynamic_cast<T*>(component), with each class's answer kept: a cast that fails walks the class
/// tree comparing names, and the thousand components of a level are a few dozen classes asked
/// about the same few types (a map's theme looks at every model and gate of it).
template <class T>
T* component_cast(Component* component) {
  if (!component) return nullptr;
  constexpr std::ptrdiff_t kNotCast = PTRDIFF_MIN, kNotT = PTRDIFF_MAX;
  static std::vector<std::ptrdiff_t> offsets;  // by class_slot: from the Component part to T's
  const std::size_t k = component->class_slot();
  if (offsets.size() <= k) offsets.resize(k + 1, kNotCast);
  std::ptrdiff_t& offset = offsets[k];
  auto* bytes = reinterpret_cast<char*>(component);
  if (offset == kNotCast) {
    T* t = dynamic_cast<T*>(component);
    offset = t ? reinterpret_cast<char*>(t) - bytes : kNotT;
  }
  return offset == kNotT ? nullptr : reinterpret_cast<T*>(bytes + offset);
}

template <class T>
T* GameObject::get_component_in_parent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (T* c = t->game_object().get_component<T>()) return c;
  return nullptr;
}

template <class T>
const GameObject& Ref<T>::owner_of(const T& target) {
  if constexpr (std::is_same_v<T, GameObject>) {
    return target;
  } else {
    return target.game_object();
  }
}

}  // namespace engine
