#pragma once
// Checked references to scene objects: a handle knows when its object is gone, so a
// partner gate, a podium or the previous level can be asked "do you still exist?".
#include <cstdint>

namespace engine {

class GameObject;
class World;

/// Slot index plus generation; a destroyed object's slot gets a new generation.
struct ObjectHandle {
  World* world = nullptr;
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;

  /// The object, or nullptr once it has been destroyed (or for an empty handle).
  GameObject* get() const;
  bool alive() const { return get() != nullptr; }
  bool operator==(const ObjectHandle&) const = default;
};

ObjectHandle handle_of(const GameObject& object);

/// A checked pointer to a Transform, GameObject or component of a live object.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { reset(target); }

  void reset(T* target) {
    ptr_ = target;
    owner_ = target ? handle_of(owner_of(*target)) : ObjectHandle{};
  }
  /// The target, or nullptr when it was never set or its object is destroyed.
  T* get() const { return owner_.alive() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }

 private:
  static const GameObject& owner_of(const T& target);
  T* ptr_ = nullptr;
  ObjectHandle owner_;
};

}  // namespace engine
