#pragma once
// The scene graph: owns every object, runs the component lifecycle, finds objects and
// components, and destroys objects at the end of the frame (or at once when asked).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"

namespace engine {

class Engine;

class World {
 public:
  explicit World(Engine& engine) : engine_(engine) {}
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Engine& engine() const { return engine_; }

  /// A new active object, under `parent` (local values kept) or at the root.
  GameObject& create_object(std::string name, Transform* parent = nullptr);
  /// Deferred: the object and its children go at the end of the frame.
  void destroy(GameObject& object);
  /// At once, for the few places that must not wait for the end of the frame.
  void destroy_immediate(GameObject& object);
  /// The object's root survives scene loads.
  void dont_destroy_on_load(GameObject& object);
  bool survives_load(const GameObject& object) const;

  /// Active objects carrying `tag`.
  std::vector<GameObject*> find_objects_with_tag(std::string_view tag) const;
  /// First active object with this name, searched depth-first from the roots.
  GameObject* find_object(std::string_view name) const;
  /// Live components of type T on active objects, in creation order.
  template <class T>
  std::vector<T*> find_all() const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (!c->destroyed() && c->game_object().active_in_hierarchy())
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }
  template <class T>
  T* find_first() const {
    for (Component* c : components_)
      if (!c->destroyed() && c->game_object().active_in_hierarchy())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  std::vector<GameObject*> roots() const;
  size_t object_count() const { return live_objects_; }

  // Frame phases, called by Engine.
  void run_pending_starts();
  void run_update();
  void run_late_update();
  void run_fixed_update();
  void flush_destroyed();
  /// Destroys every root object that does not survive loads (scene change).
  void unload_scene_objects();
  void broadcast_application_pause(bool paused);

  // Internal: building templates wakes the objects only once the whole tree exists.
  void begin_build() { ++building_; }
  void end_build(const std::vector<GameObject*>& roots);
  void end_build_aborted() { --building_; }
  bool building() const { return building_ > 0; }
  void register_component(Component& component);
  void queue_start(Component& component);
  GameObject* object_at(std::uint32_t slot, std::uint32_t generation) const;

 private:
  struct Slot {
    std::unique_ptr<GameObject> object;
    std::uint32_t generation = 1;
  };
  void destroy_tree(GameObject& object);
  void free_graveyard();

  Engine& engine_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_slots_;
  std::vector<Component*> components_;
  std::vector<std::pair<ObjectHandle, Component*>> pending_start_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;  // freed at the end of the frame
  std::vector<ObjectHandle> pending_destroy_;
  std::vector<ObjectHandle> persistent_;
  size_t live_objects_ = 0;
  int building_ = 0;
  bool components_dirty_ = false;
};

/// The live component T if there is one, else a new object `name` carrying one, marked to survive
/// scene loads: how the process-wide services find or make themselves.
template <class T>
T& find_or_create_persistent(World& world, std::string name) {
  if (T* live = world.find_first<T>()) return *live;
  GameObject& object = world.create_object(std::move(name));
  world.dont_destroy_on_load(object);
  return object.add_component<T>();
}

}  // namespace engine
