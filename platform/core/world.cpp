#include "platform/core/world.h"

#include <algorithm>
#include <functional>
#include <typeindex>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace engine {

World::~World() {
  // Free children before parents so no transform points at a freed parent. An on_destroy may
  // destroy or create other roots meanwhile: go by handles and look again until none is left.
  for (int rounds = 0; rounds < 16; ++rounds) {
    std::vector<ObjectHandle> handles;
    for (GameObject* root : roots()) handles.push_back(handle_of(*root));
    if (handles.empty()) break;
    for (const ObjectHandle& h : handles)
      if (GameObject* root = h.get()) destroy_immediate(*root);
  }
  free_graveyard();
}

GameObject& World::create_object(std::string name, Transform* parent) {
  std::uint32_t slot;
  if (!free_slots_.empty()) {
    slot = free_slots_.back();
    free_slots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[slot];
  s.object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& object = *s.object;
  object.slot_ = slot;
  object.generation_ = s.generation;
  object.built_ = !building();
  ++live_objects_;
  if (parent) object.transform().set_parent(parent, false);
  object.refresh_active_in_hierarchy(true);
  return object;
}

GameObject* World::object_at(std::uint32_t slot, std::uint32_t generation) const {
  if (slot >= slots_.size()) return nullptr;
  const Slot& s = slots_[slot];
  return s.generation == generation ? s.object.get() : nullptr;
}

void World::end_build(const std::vector<GameObject*>& roots) {
  --building_;
  std::function<void(GameObject&)> mark = [&](GameObject& o) {
    o.built_ = true;
    for (Transform* c : o.transform().children()) mark(c->game_object());
  };
  for (GameObject* root : roots) mark(*root);
  // All of the build exists before the first awake runs.
  for (GameObject* root : roots) root->refresh_active_in_hierarchy(true);
}

void World::register_component(Component& component) { components_.push_back(&component); }

void World::queue_start(Component& component) {
  pending_start_.emplace_back(handle_of(component.game_object()), &component);
}

void World::destroy(GameObject& object) {
  if (object.pending_destroy_ || object_at(object.slot_, object.generation_) != &object) return;
  object.pending_destroy_ = true;
  pending_destroy_.push_back(handle_of(object));
}

void World::destroy_immediate(GameObject& object) {
  // An object already destroyed this frame still has its memory (the graveyard), but its slot
  // may already hold another object: going through it twice would free that one.
  if (object_at(object.slot_, object.generation_) != &object) return;
  destroy_tree(object);
}

void World::destroy_gradually(GameObject& object) {
  if (object.pending_destroy_ || object_at(object.slot_, object.generation_) != &object) return;
  object.set_active(false);
  retiring_.push_back(handle_of(object));
}

void World::destroy_some_retiring() {
  for (std::size_t budget = kGradualDestroysPerFrame; budget > 0 && !retiring_.empty();) {
    GameObject* root = retiring_.back().get();
    if (!root) {
      retiring_.pop_back();  // destroyed meanwhile by other means
      continue;
    }
    // The last leaf, so that each destroy detaches one object and no parent goes before its
    // children are gone.
    GameObject* leaf = root;
    while (leaf->transform().child_count() > 0)
      leaf = &leaf->transform().child(leaf->transform().child_count() - 1)->game_object();
    if (leaf == root) retiring_.pop_back();
    destroy_tree(*leaf);
    --budget;
  }
}

void World::destroy_tree(GameObject& object) {
  // Lists with room kept: objects destroyed level after level allocate nothing. Taken per call,
  // as an on_destroy may destroy at once in turn.
  std::vector<GameObject*> subtree = take_object_list();
  std::vector<GameObject*> stack = take_object_list();
  stack.push_back(&object);
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    subtree.push_back(o);
    // In reverse, so that the children come out in order: parents first, depth first.
    const auto& children = o->transform().children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      stack.push_back(&(*it)->game_object());
  }
  give_back_object_list(std::move(stack));

  // By index: an on_disable or on_destroy may still add components to its object.
  for (GameObject* o : subtree) {
    if (o->active_in_hierarchy_) {
      o->active_in_hierarchy_ = false;
      for (size_t i = 0; i < o->components_.size(); ++i) o->components_[i]->run_disable();
    }
    engine_.sequences().stop_owned_by(*o);
  }
  for (GameObject* o : subtree)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.awoken() && !c.destroyed()) c.on_destroy();
      c.mark_destroyed();
    }
  object.transform().detach_from_parent();
  // Handles see the objects gone at once; the memory lives until the end of the frame so that
  // a loop over components in progress never touches freed memory.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    GameObject* o = *it;
    Slot& s = slots_[o->slot_];
    ++s.generation;
    graveyard_.push_back(std::move(s.object));
    free_slots_.push_back(o->slot_);
    --live_objects_;
  }
  give_back_object_list(std::move(subtree));
  components_dirty_ = true;
}

void World::flush_destroyed() {
  // Destroying may ask for more destroys (on_destroy hooks); run until settled.
  while (!pending_destroy_.empty()) {
    std::vector<ObjectHandle> batch;
    batch.swap(pending_destroy_);
    for (const ObjectHandle& h : batch)
      if (GameObject* o = h.get()) destroy_tree(*o);
  }
  destroy_some_retiring();
  drop_destroyed_components();
  free_graveyard();
  persistent_.erase(std::remove_if(persistent_.begin(), persistent_.end(),
                                   [](const ObjectHandle& h) { return !h.alive(); }),
                    persistent_.end());
}

std::size_t next_type_slot() {
  static std::size_t next = 0;
  return next++;
}

std::size_t runtime_type_slot(const std::type_info& type) {
  static std::unordered_map<std::type_index, std::size_t> slots;
  return slots.try_emplace(type, slots.size()).first->second;
}

void World::drop_destroyed_components() {
  if (!components_dirty_) return;
  compact_type_lists();
  components_.erase(std::remove_if(components_.begin(), components_.end(),
                                   [](Component* c) { return c->destroyed(); }),
                    components_.end());
  components_dirty_ = false;
}

void World::compact_type_lists() {
  // Bring every list up to date first, so that after the compaction each one has seen exactly
  // the components that remain.
  std::size_t live = 0;
  for (Component* c : components_)
    if (!c->destroyed()) ++live;
  for (TypeList& list : type_lists_) {
    if (!list.refresh) continue;
    list.refresh(*this, list);
    list.items.erase(std::remove_if(list.items.begin(), list.items.end(),
                                    [](const TypeEntry& e) { return e.component->destroyed(); }),
                     list.items.end());
    list.scanned = live;
  }
}

void World::free_graveyard() {
  // Transforms in the graveyard may still list each other; clear the links first.
  for (auto& o : graveyard_) {
    o->transform().parent_ = nullptr;
    o->transform().children_.clear();
  }
  graveyard_.clear();
}

void World::dont_destroy_on_load(GameObject& object) {
  GameObject& root = object.transform().root()->game_object();
  if (!survives_load(root)) persistent_.push_back(handle_of(root));
}

bool World::survives_load(const GameObject& object) const {
  const ObjectHandle h = handle_of(object);
  return std::find(persistent_.begin(), persistent_.end(), h) != persistent_.end();
}

std::vector<GameObject*> World::roots() const {
  std::vector<GameObject*> out;
  for (const Slot& s : slots_)
    if (s.object && !s.object->transform().parent()) out.push_back(s.object.get());
  return out;
}

std::vector<GameObject*> World::find_objects_with_tag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const Slot& s : slots_)
    if (s.object && s.object->active_in_hierarchy() && s.object->tag() == tag)
      out.push_back(s.object.get());
  return out;
}

GameObject* World::find_object(std::string_view name) const {
  std::function<GameObject*(GameObject&)> search = [&](GameObject& o) -> GameObject* {
    if (!o.active_in_hierarchy()) return nullptr;
    if (o.name() == name) return &o;
    for (Transform* c : o.transform().children())
      if (GameObject* hit = search(c->game_object())) return hit;
    return nullptr;
  };
  for (GameObject* root : roots())
    if (GameObject* hit = search(*root)) return hit;
  return nullptr;
}

void World::run_pending_starts() {
  // A start that asks for the starts leaves the new ones to the next round of this loop.
  if (running_starts_) return;
  running_starts_ = true;
  // A start may create objects whose own starts must run before their first update.
  for (int rounds = 0; rounds < 64 && !pending_start_.empty(); ++rounds) {
    // The two lists trade places and keep their room: starts queued every frame (pooled
    // objects waking) allocate nothing.
    start_batch_.swap(pending_start_);
    for (auto& [owner, c] : start_batch_) {
      if (!owner.alive() || c->destroyed() || c->started()) continue;
      if (c->is_active_and_enabled()) c->run_start();
    }
    start_batch_.clear();
  }
  running_starts_ = false;
}

void World::run_update() {
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (!c->destroyed() && c->started() && c->is_active_and_enabled()) c->update();
  }
}

void World::run_late_update() {
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (!c->destroyed() && c->started() && c->is_active_and_enabled()) c->late_update();
  }
}

void World::run_fixed_update() {
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (!c->destroyed() && c->started() && c->is_active_and_enabled()) c->fixed_update();
  }
}

void World::unload_scene_objects() {
  for (GameObject* root : roots())
    if (!survives_load(*root)) destroy_tree(*root);
}

void World::broadcast_application_pause(bool paused) {
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (!c->destroyed() && c->is_active_and_enabled()) c->on_application_pause(paused);
  }
}

}  // namespace engine
