#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/engine.h"

namespace engine {

void BoxCollider::awake() { engine().physics().add(*this); }
void BoxCollider::on_destroy() { engine().physics().remove(*this); }

// Switched off, a collider is out of every pair at once (even if no step runs before it comes
// back on, its overlaps begin again); switched on, it starts from where it stands, so a pooled
// object moved while it slept does not sweep across the level.
void BoxCollider::on_enable() { has_previous_ = false; }
void BoxCollider::on_disable() {
  has_previous_ = false;
  engine().physics().forget_pairs(id_);
}

WorldBox world_box(const BoxCollider& collider) {
  const Transform& t = collider.transform();
  const glm::mat4& m = t.local_to_world();
  WorldBox box;
  box.center = glm::vec3(m * glm::vec4(collider.center, 1.0f));
  for (int i = 0; i < 3; ++i) {
    const glm::vec3 axis(m[i]);
    const float len = glm::length(axis);
    box.axes[i] = len > 1e-12f ? axis / len : glm::vec3(i == 0, i == 1, i == 2);
    box.half[i] = std::abs(collider.size[i] * 0.5f * len);
  }
  return box;
}

bool boxes_overlap(const WorldBox& a, const WorldBox& b) {
  // Separating axis test over the 15 candidate axes.
  const glm::vec3 d = b.center - a.center;
  auto separated = [&](const glm::vec3& axis) {
    const float len2 = glm::dot(axis, axis);
    if (len2 < 1e-12f) return false;
    float ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += a.half[i] * std::abs(glm::dot(a.axes[i], axis));
      rb += b.half[i] * std::abs(glm::dot(b.axes[i], axis));
    }
    return std::abs(glm::dot(d, axis)) > ra + rb + 1e-6f * std::sqrt(len2);
  };
  for (int i = 0; i < 3; ++i)
    if (separated(a.axes[i]) || separated(b.axes[i])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separated(glm::cross(a.axes[i], b.axes[j]))) return false;
  return true;
}

void Physics::add(BoxCollider& collider) {
  collider.id_ = next_id_++;
  colliders_.push_back(&collider);
}

void Physics::remove(BoxCollider& collider) {
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &collider), colliders_.end());
  forget_pairs(collider.id_);
}

void Physics::forget_pairs(std::uint32_t id) {
  std::erase_if(overlapping_,
                [id](const auto& pair) { return pair.first == id || pair.second == id; });
}

namespace {

/// When, over the step, two boxes that keep their orientation and move in straight lines
/// overlap: the overlap is where every one of the 15 separating axes fails to separate them,
/// and along each axis that is one interval of the step. `start`/`end` in [0, 1] (1 = now);
/// false when they never meet. Exact, so a thin box cannot slip between two samples.
bool sweep_overlap(const WorldBox& a, const glm::vec3& a_motion, const WorldBox& b,
                   const glm::vec3& b_motion, float& start, float& end) {
  const glm::vec3 d1 = b.center - a.center;         // centre offset now
  const glm::vec3 d0 = d1 - (b_motion - a_motion);  // ... and at the previous step
  float lo = 0.0f, hi = 1.0f;
  auto clip = [&](const glm::vec3& axis) {
    const float len2 = glm::dot(axis, axis);
    if (len2 < 1e-12f) return true;  // parallel edges: no axis here
    float r = 1e-6f * std::sqrt(len2);
    for (int i = 0; i < 3; ++i)
      r += a.half[i] * std::abs(glm::dot(a.axes[i], axis)) +
           b.half[i] * std::abs(glm::dot(b.axes[i], axis));
    const float p0 = glm::dot(d0, axis), p1 = glm::dot(d1, axis);
    const float dp = p1 - p0;
    if (std::abs(dp) < 1e-12f) return std::abs(p0) <= r;  // no motion along this axis
    float u0 = (-r - p0) / dp, u1 = (r - p0) / dp;
    if (u0 > u1) std::swap(u0, u1);
    lo = std::max(lo, u0);
    hi = std::min(hi, u1);
    return lo <= hi;
  };
  for (int i = 0; i < 3; ++i)
    if (!clip(a.axes[i]) || !clip(b.axes[i])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!clip(glm::cross(a.axes[i], b.axes[j]))) return false;
  start = lo;
  end = hi;
  return true;
}

}  // namespace

void Physics::step() {
  // The step's lists live in the world between steps, so that a step allocates nothing.
  std::vector<Candidate>& live = live_;
  live.clear();
  live.reserve(colliders_.size());
  for (BoxCollider* c : colliders_) {
    if (!c->is_active_and_enabled()) {
      c->has_previous_ = false;
      continue;
    }
    Candidate k{c, world_box(*c), glm::vec3(0.0f), {}, {}};
    if (c->has_previous_) k.motion = k.box.center - c->previous_center_;
    glm::vec3 extent(0.0f);
    for (int i = 0; i < 3; ++i) extent += glm::abs(k.box.axes[i]) * k.box.half[i];
    const glm::vec3 start = k.box.center - k.motion;
    k.lo = glm::min(start, k.box.center) - extent;
    k.hi = glm::max(start, k.box.center) + extent;
    live.push_back(k);
  }
  // Sweep and prune on x.
  std::sort(live.begin(), live.end(),
            [](const Candidate& a, const Candidate& b) { return a.lo.x < b.lo.x; });

  std::vector<std::pair<std::uint32_t, std::uint32_t>>& now = now_;
  now.clear();
  std::vector<std::pair<BoxCollider*, BoxCollider*>>& began = began_;
  began.clear();
  for (size_t i = 0; i < live.size(); ++i) {
    const Candidate& a = live[i];
    for (size_t j = i + 1; j < live.size() && live[j].lo.x <= a.hi.x; ++j) {
      const Candidate& b = live[j];
      if (a.hi.y < b.lo.y || b.hi.y < a.lo.y || a.hi.z < b.lo.z || b.hi.z < a.lo.z) continue;
      // After the bounds: reaching the objects costs more than comparing numbers.
      if (a.collider->game_object().slot() == b.collider->game_object().slot())
        continue;  // same object
      float start = 0.0f, end = 0.0f;
      if (!sweep_overlap(a.box, a.motion, b.box, b.motion, start, end)) continue;
      const std::pair<std::uint32_t, std::uint32_t> key =
          std::minmax(a.collider->id_, b.collider->id_);
      if (!std::binary_search(overlapping_.begin(), overlapping_.end(), key))
        began.emplace_back(a.collider, b.collider);
      // Only a pair that still overlaps now stays "overlapping": one that touched on the way, or
      // left during this step, gives its contact again when it comes back.
      if (end >= 1.0f) now.push_back(key);
    }
  }
  for (Candidate& k : live) {
    k.collider->has_previous_ = true;
    k.collider->previous_center_ = k.box.center;
  }
  std::sort(now.begin(), now.end());
  now.erase(std::unique(now.begin(), now.end()), now.end());
  overlapping_.swap(now);

  // Deliver after the search: handlers may move, disable or destroy things.
  lists_used_ = 0;
  auto list_for = [this](BoxCollider& self, const ObjectHandle& handle) -> Listed& {
    for (std::size_t i = 0; i < lists_used_; ++i)
      if (lists_[i].self == &self) return lists_[i];
    if (lists_used_ == lists_.size()) lists_.emplace_back();
    Listed& l = lists_[lists_used_++];
    l.self = &self;
    l.self_handle = handle;
    l.others.clear();
    return l;
  };
  for (auto& [a, b] : began) {
    const ObjectHandle ha = handle_of(a->game_object()), hb = handle_of(b->game_object());
    if (!ha.alive() || !hb.alive() || a->destroyed() || b->destroyed()) continue;
    auto deliver = [&list_for](BoxCollider& self, BoxCollider& other,
                               const ObjectHandle& self_handle, const ObjectHandle& other_handle) {
      if (self.contacts_as_list) {
        list_for(self, self_handle).others.emplace_back(&other, other_handle);
        return;
      }
      GameObject& object = self.game_object();
      for (size_t i = 0; i < object.components().size(); ++i) {
        if (!self_handle.alive() || !other_handle.alive() || other.destroyed()) return;
        Component& c = *object.components()[i];
        if (c.is_active_and_enabled()) c.on_trigger_enter(other);
      }
    };
    deliver(*a, *b, ha, hb);
    deliver(*b, *a, hb, ha);
  }
  for (std::size_t li = 0; li < lists_used_; ++li) {
    const Listed& l = lists_[li];
    if (!l.self_handle.alive() || l.self->destroyed()) continue;
    std::vector<BoxCollider*>& others = delivered_;
    others.clear();
    for (auto& [other, handle] : l.others)
      if (handle.alive() && !other->destroyed()) others.push_back(other);
    if (others.empty()) continue;
    GameObject& object = l.self->game_object();
    for (size_t i = 0; i < object.components().size(); ++i) {
      if (!l.self_handle.alive()) break;
      Component& c = *object.components()[i];
      if (c.is_active_and_enabled()) c.on_trigger_contacts(others);
    }
  }
}

}  // namespace engine
