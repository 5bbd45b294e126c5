/*
 * World placement is computed on demand. Setters write local values, or convert a world value to
 * local through the parent, and then mark the transform and its subtree dirty. The next world read
 * climbs to the nearest clean ancestor and rebuilds matrices and rotations on the way back down. A
 * clean transform therefore has clean ancestors, and both the early exit in marking and the
 * version counter depend on that.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "platform/core/game_object.h"

namespace engine {

glm::quat quat_from_euler_degrees(const glm::vec3& e) {
  const glm::vec3 r = glm::radians(e);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // The rightmost factor acts first. euler_degrees_from_quat extracts in this same Y, X, Z order,
  // so the two must change together.
  return qy * qx * qz;
}

glm::vec3 euler_degrees_from_quat(const glm::quat& q) {
  float yaw = 0, pitch = 0, roll = 0;
  glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), yaw, pitch, roll);
  // Brings an angle into [0, 360): -90 becomes 270. A tiny negative such as -0.00001 would land at
  // about 360 after the addition, so values that close to a full turn become 0.
  auto wrap = [](float radians) {
    float d = glm::degrees(radians);
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 359.9999f) d = 0.0f;
    return d;
  };
  return {wrap(pitch), wrap(yaw), wrap(roll)};
}

Transform* Transform::child(int index) const {
  if (index < 0 || index >= child_count()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int Transform::sibling_index() const {
  if (!parent_) return 0;
  const auto& siblings = parent_->children_;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// An empty path returns this transform. Empty and "." segments are skipped, ".." above a root
// gives nullptr, and among children with equal names the first in order wins.
Transform* Transform::find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    const Transform* next = nullptr;
    if (name == "..") {
      next = current->parent_;
    } else {
      for (Transform* c : current->children_) {
        if (c->owner_.name() == name) {
          next = c;
          break;
        }
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::is_child_of(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

// Later siblings move down one index and keep their order. Marking dirty and telling the owner are
// left to the caller.
void Transform::detach_from_parent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void Transform::set_parent(Transform* parent, bool keep_world) {
  if (parent == parent_) return;
  // A transform cannot become a child of itself or of its own descendant.
  assert(!(parent && parent->is_child_of(*this)) && "set_parent would create a cycle");
  // The assert vanishes in builds with NDEBUG, so this test does the refusing there. is_child_of
  // counts the transform itself, which also covers self-parenting.
  if (parent && parent->is_child_of(*this)) return;

  // Read before detaching, while the world values still come through the old parent.
  const glm::vec3 world_pos = position();
  const glm::quat world_rot = rotation();
  const glm::vec3 world_scale = lossy_scale();

  detach_from_parent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);

  if (keep_world) {
    if (parent_) {
      local_position_ = parent_->inverse_transform_point(world_pos);
      local_rotation_ = glm::normalize(glm::inverse(parent_->rotation()) * world_rot);
      const glm::vec3 ps = parent_->lossy_scale();
      // Divides per axis: world scale 6 under a parent scale of 2 gives local 3. A zero parent
      // axis gives 0 instead of a division by zero.
      local_scale_ = {ps.x != 0 ? world_scale.x / ps.x : 0.0f,
                      ps.y != 0 ? world_scale.y / ps.y : 0.0f,
                      ps.z != 0 ? world_scale.z / ps.z : 0.0f};
    } else {
      local_position_ = world_pos;
      local_rotation_ = world_rot;
      local_scale_ = world_scale;
    }
    local_euler_ = euler_degrees_from_quat(local_rotation_);
  }
  mark_dirty();
  owner_.on_parent_changed();
}

void Transform::set_local_position(const glm::vec3& p) {
  local_position_ = p;
  mark_dirty();
}

void Transform::set_local_rotation(const glm::quat& q) {
  local_rotation_ = glm::normalize(q);
  local_euler_ = euler_degrees_from_quat(local_rotation_);
  mark_dirty();
}

void Transform::set_local_euler_angles(const glm::vec3& degrees) {
  // Keeps the degrees as given, so -90 reads back as -90, whereas set_local_rotation would report
  // 270.
  local_euler_ = degrees;
  local_rotation_ = quat_from_euler_degrees(degrees);
  mark_dirty();
}

void Transform::set_local_scale(const glm::vec3& s) {
  local_scale_ = s;
  mark_dirty();
}

void Transform::mark_dirty() {
  if (dirty_) return;  // a dirty transform's subtree is dirty already
  dirty_ = true;
  // Counts only changes from clean to dirty, so several moves between two world reads raise it
  // once.
  ++version_;
  for (Transform* c : children_) c->mark_dirty();
}

unsigned Transform::world_version() const {
  // Cleans the transform first; left dirty, it would make mark_dirty return early and the next
  // move would not change the version.
  local_to_world();
  return version_;
}

const glm::mat4& Transform::local_to_world() const {
  if (dirty_) {
    // Translate * rotate * scale, written out: the columns of the rotation scaled, the position
    // last (a swarm moves hundreds of these a frame).
    const glm::mat3 r = glm::mat3_cast(local_rotation_);
    const glm::mat4 local(glm::vec4(r[0] * local_scale_.x, 0.0f),
                          glm::vec4(r[1] * local_scale_.y, 0.0f),
                          glm::vec4(r[2] * local_scale_.z, 0.0f), glm::vec4(local_position_, 1.0f));
    if (parent_) {
      world_ = parent_->local_to_world() * local;
      // Kept apart from the matrix, whose columns also carry scale.
      world_rotation_ = glm::normalize(parent_->rotation() * local_rotation_);
    } else {
      world_ = local;
      world_rotation_ = local_rotation_;
    }
    dirty_ = false;
  }
  return world_;
}

glm::vec3 Transform::position() const { return glm::vec3(local_to_world()[3]); }

void Transform::set_position(const glm::vec3& p) {
  set_local_position(parent_ ? parent_->inverse_transform_point(p) : p);
}

glm::quat Transform::rotation() const {
  local_to_world();
  return world_rotation_;
}

void Transform::set_rotation(const glm::quat& q) {
  // World rotation is parent times local, so the parent's inverse goes on the left.
  set_local_rotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

glm::vec3 Transform::lossy_scale() const {
  if (!parent_) return local_scale_;
  // A per-axis product up the chain that ignores rotations between levels; it is not cached, so
  // each call walks to the root.
  return parent_->lossy_scale() * local_scale_;
}

glm::vec3 Transform::transform_point(const glm::vec3& local) const {
  return glm::vec3(local_to_world() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::inverse_transform_point(const glm::vec3& world) const {
  return glm::vec3(world_to_local() * glm::vec4(world, 1.0f));
}

}  // namespace engine
