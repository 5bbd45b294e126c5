#pragma once
// Trigger physics: box colliders and the contacts that begin when two of them start to
// overlap. Each fixed step the boxes are swept from their previous pose to the new one, so a
// long step cannot carry a small box through a thin sensor unseen.
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace engine {

class Physics;

/// A box in the object's local space (centre and size in local units), oriented with the object.
class BoxCollider : public Component {
 public:
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  /// The contacts that begin in one step reach this object's components together, through
  /// on_trigger_contacts, after every other contact of the step; each other collider in it is
  /// still alive when the list is handed over.
  bool contacts_as_list = false;

  void awake() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  /// The object was placed, not moved: the next step starts its sweep where the box stands,
  /// so a jump back to the start of a track does not touch everything on the way.
  void teleported() { has_previous_ = false; }
  std::uint32_t collider_id() const { return id_; }

 private:
  friend class Physics;
  std::uint32_t id_ = 0;
  // Pose at the previous step, for the sweep.
  bool has_previous_ = false;
  glm::vec3 previous_center_{0.0f};
};

/// An oriented box in world space.
struct WorldBox {
  glm::vec3 center;
  glm::vec3 axes[3];  // unit axes
  glm::vec3 half;     // half extents along the axes
};
bool boxes_overlap(const WorldBox& a, const WorldBox& b);
WorldBox world_box(const BoxCollider& collider);

class Physics {
 public:
  void add(BoxCollider& collider);
  void remove(BoxCollider& collider);
  /// Finds the pairs that began to overlap and tells both sides (on_trigger_enter on every
  /// component of each object). Contacts found in one step are all delivered, even if a handler
  /// switches one of the colliders off meanwhile. A side that takes its contacts as a list gets
  /// them last, in one on_trigger_contacts call.
  void step();
  size_t collider_count() const { return colliders_.size(); }
  size_t overlapping_pairs() const { return overlapping_.size(); }

 private:
  friend class BoxCollider;
  void forget_pairs(std::uint32_t id);
  std::vector<BoxCollider*> colliders_;
  // A collider as one step sees it.
  struct Candidate {
    BoxCollider* collider;
    WorldBox box;
    glm::vec3 motion;  // centre displacement since the previous step
    glm::vec3 lo, hi;  // bounds of the swept box
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> overlapping_;  // sorted, id pairs (lo, hi)
  std::vector<Candidate> live_;                                       // step scratch
  std::vector<std::pair<std::uint32_t, std::uint32_t>> now_;          // step scratch
  std::vector<std::pair<BoxCollider*, BoxCollider*>> began_;          // step scratch
  // The contacts of a collider that takes them as one list; kept with their room, and only
  // lists_[0, lists_used_) are this step's.
  struct Listed {
    BoxCollider* self;
    ObjectHandle self_handle;
    std::vector<std::pair<BoxCollider*, ObjectHandle>> others;
  };
  std::vector<Listed> lists_;
  std::size_t lists_used_ = 0;
  std::vector<BoxCollider*> delivered_;  // step scratch: one list's live others
  std::uint32_t next_id_ = 1;
};

}  // namespace engine
