#pragma once
// The transform of an object: parent and children, local placement, and the world placement
// derived through the parents (cached behind a dirty flag).
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;

/// Euler angles are in degrees, applied Z, then X, then Y (yaw outermost).
glm::quat quat_from_euler_degrees(const glm::vec3& euler);
/// Inverse of quat_from_euler_degrees, each angle in [0, 360).
glm::vec3 euler_degrees_from_quat(const glm::quat& rotation);

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& game_object() const { return owner_; }

  // Hierarchy.
  Transform* parent() const { return parent_; }
  /// keep_world: the world placement stays and the local values change; otherwise the local
  /// values stay. A parent inside this transform's own subtree is refused.
  void set_parent(Transform* parent, bool keep_world = true);
  int child_count() const { return static_cast<int>(children_.size()); }
  Transform* child(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  /// Room for `n` children, so that parenting that many here later allocates nothing.
  void reserve_children(size_t n) { children_.reserve(n); }
  int sibling_index() const;
  /// Child by path of names separated by '/', e.g. "Podiums/Podium (20)"; nullptr if none.
  Transform* find(std::string_view path) const;
  Transform* root();
  bool is_child_of(const Transform& ancestor) const;

  // Local placement (units, degrees).
  const glm::vec3& local_position() const { return local_position_; }
  void set_local_position(const glm::vec3& p);
  const glm::quat& local_rotation() const { return local_rotation_; }
  void set_local_rotation(const glm::quat& q);
  const glm::vec3& local_euler_angles() const { return local_euler_; }
  void set_local_euler_angles(const glm::vec3& degrees);
  const glm::vec3& local_scale() const { return local_scale_; }
  void set_local_scale(const glm::vec3& s);

  // World placement.
  glm::vec3 position() const;
  void set_position(const glm::vec3& p);
  glm::quat rotation() const;
  void set_rotation(const glm::quat& q);
  glm::vec3 euler_angles() const { return euler_degrees_from_quat(rotation()); }
  void set_euler_angles(const glm::vec3& degrees) {
    set_rotation(quat_from_euler_degrees(degrees));
  }
  glm::vec3 lossy_scale() const;
  const glm::mat4& local_to_world() const;
  glm::mat4 world_to_local() const { return glm::inverse(local_to_world()); }
  glm::vec3 transform_point(const glm::vec3& local) const;
  glm::vec3 inverse_transform_point(const glm::vec3& world) const;
  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  /// Bumped whenever the world placement may have changed (renderers and physics cache on it).
  unsigned world_version() const;

 private:
  friend class GameObject;
  friend class World;
  void mark_dirty();
  void detach_from_parent();

  GameObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 local_position_{0.0f};
  glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 local_euler_{0.0f};
  glm::vec3 local_scale_{1.0f};
  mutable glm::mat4 world_{1.0f};
  mutable glm::quat world_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable bool dirty_ = true;
  mutable unsigned version_ = 0;
};

}  // namespace engine
