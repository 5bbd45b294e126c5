/*
 * Keeps each object's effective active state in step with its own flag and its ancestors', and
 * turns changes of that state into component callbacks. Activation, reparenting, attaching a
 * component and enabling one all go through the same guarded run_* methods, which record what was
 * already sent, so overlapping paths do not repeat a callback. start() is not run at once but
 * queued with the world.
 */
#include "platform/core/game_object.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace engine {

GameObject* ObjectHandle::get() const {
  return world ? world->object_at(slot, generation) : nullptr;
}

ObjectHandle handle_of(const GameObject& object) {
  return {&object.world(), object.slot(), object.generation()};
}

GameObject::GameObject(World& world, std::string name)
    : world_(world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
  // Children are freed first; only the link to a parent can remain.
  transform_.detach_from_parent();
}

Engine& GameObject::engine() const { return world_.engine(); }

void GameObject::set_active(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  refresh_active_in_hierarchy(true);
}

void GameObject::on_parent_changed() { refresh_active_in_hierarchy(true); }

void GameObject::refresh_active_in_hierarchy(bool /*waking*/) {
  // First settle the flags of the whole subtree, then run the lifecycle, so that an awake or
  // on_enable already sees its children active.
  World& world = world_;  // a handler below may destroy this object
  std::vector<GameObject*> changed = world.take_object_list();
  struct Walker {
    static void walk(GameObject& o, bool parent_active, std::vector<GameObject*>& out) {
      // An object whose template is still being built counts as inactive, and so does everything
      // below it, so activation callbacks wait until built_ is set.
      const bool now = o.active_self_ && parent_active && o.built_;
      if (now != o.active_in_hierarchy_) {
        o.active_in_hierarchy_ = now;
        out.push_back(&o);
      }
      for (Transform* c : o.transform_.children()) walk(c->game_object(), now, out);
    }
  };
  const Transform* parent = transform_.parent();
  Walker::walk(*this, parent ? parent->game_object().active_in_hierarchy_ : true, changed);

  for (GameObject* o : changed) {
    // The state is read now, not when the list was made: an earlier handler may have flipped it,
    // and the run_* guards keep a repeated visit from sending a callback twice.
    if (o->active_in_hierarchy_) {
      // Components wake in a pass of their own before the first on_enable, so on_enable can rely
      // on its siblings. Indexing with a fresh size() copes with an awake that adds a component
      // and reallocates the vector.
      for (size_t i = 0; i < o->components_.size(); ++i) {
        Component& c = *o->components_[i];
        if (!o->active_in_hierarchy_) break;  // an awake switched it off again
        if (!c.awoken()) c.run_awake();
      }
      for (size_t i = 0; i < o->components_.size(); ++i) {
        Component& c = *o->components_[i];
        if (!o->active_in_hierarchy_) break;
        if (c.enabled()) {
          c.run_enable();
          if (!c.started()) world_.queue_start(c);
        }
      }
    } else {
      // By index: an on_disable may add a component to its own object.
      for (size_t i = 0; i < o->components_.size(); ++i) o->components_[i]->run_disable();
      world_.engine().sequences().stop_owned_by(*o);
    }
  }
  world.give_back_object_list(std::move(changed));
}

void GameObject::attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.bind(*this, world_.engine().registry().find(typeid(c)));
  components_.push_back(std::move(component));
  for (FoundComponent& f : found_) f = {};  // a "none" kept may be this one now
  world_.register_component(c);
  if (active_in_hierarchy_) {
    c.run_awake();
    // awake() may have disabled the component or switched the object off, so both are checked
    // after it.
    if (c.enabled() && active_in_hierarchy_) {
      c.run_enable();
      world_.queue_start(c);
    }
  }
}

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!object_ || !object_->active_in_hierarchy()) return;
  if (enabled) {
    // A sibling's awake can enable this component before its own turn in the wake pass.
    if (!awoken_) run_awake();
    run_enable();
    if (!started_) object_->world().queue_start(*this);
  } else {
    run_disable();
  }
}

void Component::run_awake() {
  if (awoken_) return;
  awoken_ = true;
  awake();
}

void Component::run_enable() {
  if (enable_sent_ || destroyed_) return;
  enable_sent_ = true;
  on_enable();
}

void Component::run_disable() {
  if (!enable_sent_) return;
  enable_sent_ = false;
  on_disable();
}

void Component::run_start() {
  // queue_start can be called more than once for a component, for example when it is disabled and
  // enabled again before its first start; only the first run gets through.
  if (started_) return;
  started_ = true;
  start();
}

SequenceHandle Component::start_sequence(Sequence sequence) {
  return engine().sequences().start(*this, std::move(sequence));
}

void Component::stop_sequence(SequenceHandle handle) { engine().sequences().stop(handle); }

}  // namespace engine
