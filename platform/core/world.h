#pragma once
// The scene graph: owns every object, runs the component lifecycle, finds objects and
// components, and destroys objects at the end of the frame (or at once when asked).
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/type_slot.h"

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
  /// Switched off at once (not updated, drawn, found or touched by physics from now on), then
  /// destroyed kGradualDestroysPerFrame objects at the end of each frame, children before their
  /// parent: a level of a thousand objects going in one frame is a hitch of its own.
  void destroy_gradually(GameObject& object);
  static constexpr std::size_t kGradualDestroysPerFrame = 200;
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
    for_each<T>([&](T& t) { out.push_back(&t); });
    return out;
  }
  template <class T>
  T* find_first() const {
    const TypeList& list = typed<T>();
    for (const TypeEntry& e : list.items)
      if (!e.component->destroyed() && e.component->game_object().active_in_hierarchy())
        return static_cast<T*>(e.typed);
    return nullptr;
  }
  /// Calls `visit(T&)` for each live component of type T on an active object, in creation order,
  /// without building a list (the renderer's per-frame walks). Components added meanwhile are
  /// not visited.
  template <class T, class Visit>
  void for_each(Visit&& visit) const {
    for_each_kept<T>([&](T& t) {
      if (t.game_object().active_in_hierarchy()) visit(t);
    });
  }
  /// As for_each, and for the components of inactive objects too: what a pool keeps switched
  /// off, for instance, to make room for it before it is switched on.
  template <class T, class Visit>
  void for_each_kept(Visit&& visit) const {
    const TypeList& list = typed<T>();
    const std::size_t n = list.items.size();
    for (std::size_t i = 0; i < n; ++i) {
      const TypeEntry& e = list.items[i];
      if (!e.component->destroyed()) visit(*static_cast<T*>(e.typed));
    }
  }
  /// The first live component T on an active object that survives scene loads (its own
  /// components, not its children's), or null.
  template <class T>
  T* find_on_persistent() const {
    for (const ObjectHandle& h : persistent_)
      if (GameObject* o = h.get(); o && o->active_in_hierarchy())
        if (T* t = o->get_component<T>(); t && !t->destroyed()) return t;
    return nullptr;
  }
  std::vector<GameObject*> roots() const;
  /// Calls `visit(GameObject&)` for each root object, without building a list (a tap looks its
  /// element up mid-run).
  template <class Visit>
  void for_each_root(Visit&& visit) const {
    for (const Slot& s : slots_)
      if (s.object && !s.object->transform().parent()) visit(*s.object);
  }
  size_t object_count() const { return live_objects_; }

  // Frame phases, called by Engine.
  void run_pending_starts();
  void run_update();
  void run_late_update();
  void run_fixed_update();
  void flush_destroyed();
  /// Destroys every root object that does not survive loads (scene change).
  void unload_scene_objects();
  /// What flush_destroyed does to the type lists, now: a scene change does it between the
  /// scenes, so that bringing every list up to date does not look through the thousands of
  /// components the next scene makes. Not inside a walk of a type's components.
  void drop_destroyed_components();
  void broadcast_application_pause(bool paused);

  // Internal: building templates wakes the objects only once the whole tree exists.
  void begin_build() { ++building_; }
  void end_build(const std::vector<GameObject*>& roots);
  void end_build_aborted() { --building_; }
  bool building() const { return building_ > 0; }
  void register_component(Component& component);
  void queue_start(Component& component);
  GameObject* object_at(std::uint32_t slot, std::uint32_t generation) const;
  /// An empty list with room kept from earlier use, for walks that may nest (switching an object
  /// on runs awakes that switch others): pooled objects come and go without allocating.
  std::vector<GameObject*> take_object_list() {
    if (spare_object_lists_.empty()) return {};
    std::vector<GameObject*> list = std::move(spare_object_lists_.back());
    spare_object_lists_.pop_back();
    return list;
  }
  void give_back_object_list(std::vector<GameObject*>&& list) {
    list.clear();
    spare_object_lists_.push_back(std::move(list));
  }

 private:
  struct Slot {
    std::unique_ptr<GameObject> object;
    std::uint32_t generation = 1;
  };
  void destroy_tree(GameObject& object);
  void free_graveyard();

  // Per-type lists of components, so that a look-up by type does not test every component of the
  // world each time: each component is cast once per type asked for, when first asked after it
  // was added. Lists keep creation order and drop destroyed components with components_.
  struct TypeEntry {
    Component* component;
    void* typed;  // the same component as a T*
  };
  struct TypeList {
    std::vector<TypeEntry> items;
    std::size_t scanned = 0;  // components_[0, scanned) were looked at
    bool (*refresh)(const World&, TypeList&) = nullptr;
  };
  template <class T>
  static bool scan(const World& world, TypeList& list) {
    const std::vector<Component*>& all = world.components_;
    for (; list.scanned < all.size(); ++list.scanned)
      if (auto* t = component_cast<T>(all[list.scanned]))
        list.items.push_back({all[list.scanned], static_cast<void*>(t)});
    return true;
  }
  template <class T>
  const TypeList& typed() const {
    const std::size_t slot = type_slot<T>();
    if (type_lists_.size() <= slot) type_lists_.resize(slot + 1);
    TypeList& list = type_lists_[slot];
    list.refresh = &scan<T>;
    scan<T>(*this, list);
    return list;
  }
  void compact_type_lists();

  Engine& engine_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_slots_;
  std::vector<Component*> components_;
  std::vector<std::pair<ObjectHandle, Component*>> pending_start_;
  std::vector<std::pair<ObjectHandle, Component*>> start_batch_;  // spare room for the next round
  bool running_starts_ = false;
  std::vector<std::unique_ptr<GameObject>> graveyard_;  // freed at the end of the frame
  std::vector<ObjectHandle> pending_destroy_;
  std::vector<ObjectHandle> retiring_;  // destroy_gradually's trees, the latest last
  void destroy_some_retiring();
  std::vector<ObjectHandle> persistent_;
  size_t live_objects_ = 0;
  int building_ = 0;
  bool components_dirty_ = false;
  // By type_slot<T>(); a deque, so that a look-up of a new type inside a visit of another one
  // leaves the visited list where it is.
  mutable std::deque<TypeList> type_lists_;
  std::vector<std::vector<GameObject*>> spare_object_lists_;
};

/// The live component T if there is one, else a new object `name` carrying one, marked to survive
/// scene loads: how the process-wide services find or make themselves.
template <class T>
T& find_or_create_persistent(World& world, std::string name) {
  // Looked for on the few objects that survive loads first: the first look-up of a type scans
  // every component made since the last one, and a level makes thousands.
  if (T* kept = world.find_on_persistent<T>()) return *kept;
  if (T* live = world.find_first<T>()) return *live;
  GameObject& object = world.create_object(std::move(name));
  world.dont_destroy_on_load(object);
  return object.add_component<T>();
}

}  // namespace engine
