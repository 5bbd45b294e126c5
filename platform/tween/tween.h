#pragma once
// Tweens: a value of a transform moved over time. Handles kill, pause and completion; the
// default ease is out-quad (fast start, soft stop). Tweens advance after the components'
// update, in game time unless set to real time.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/handle.h"

namespace engine {

class Transform;
class Component;

enum class Ease { Linear, OutQuad };
/// Eased fraction of a tween at progress t in [0, 1].
float apply_ease(Ease ease, float t);

enum class Axis { X, Y, Z };

struct PathOptions {
  /// true: the tween's duration argument is a speed in units per second.
  bool speed_based = true;
  /// Orientation looks ahead along the path by this fraction of its length; < 0: no orientation.
  float look_ahead = 0.05f;
};

class TweenManager;

/// A checked handle to one tween; stale handles do nothing.
class Tween {
 public:
  Tween() = default;
  Tween(TweenManager* manager, std::uint64_t id) : manager_(manager), id_(id) {}
  Tween& ease(Ease e);
  Tween& on_complete(std::function<void()> callback);
  /// Calls `call(owner)` when the tween ends, if the owner is still there by then. Unlike a
  /// callback it allocates nothing: for tweens started again and again (a gate's legs).
  Tween& on_complete(Component& owner, void (*call)(Component&));
  /// Runs on real time (unaffected by the game's time scale).
  Tween& real_time();
  void kill();
  void pause();
  void play();
  /// Still running or paused (not completed or killed).
  bool active() const;
  bool paused() const;
  float duration() const;
  float elapsed() const;
  std::uint64_t id() const { return id_; }
  explicit operator bool() const { return active(); }

 private:
  TweenManager* manager_ = nullptr;
  std::uint64_t id_ = 0;
};

class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  /// World position to `to` over `duration` seconds.
  Tween move(Transform& target, const glm::vec3& to, float duration);
  Tween local_move(Transform& target, const glm::vec3& to, float duration);
  /// One coordinate of the world or local position.
  Tween move_axis(Transform& target, Axis axis, float to, float duration, bool local);
  /// Local rotation to the Euler angles `to` (degrees), interpolated as a rotation.
  Tween local_rotate(Transform& target, const glm::vec3& to, float duration);
  /// The world position through `points` (straight segments) starting from where the target
  /// stands; `duration_or_speed` is a speed when options.speed_based. Orientation looks
  /// ahead along the path (forward +z, up +y).
  Tween path(Transform& target, const std::vector<glm::vec3>& points, float duration_or_speed,
             PathOptions options = {});
  /// Keeps room for a path through `points` points, so that starting it later allocates
  /// nothing (a level reserves its track when it is built).
  void reserve_path(std::size_t points);
  /// A plain value: `apply(eased fraction)` each step.
  Tween value(Transform& owner, float duration, std::function<void(float)> apply);

  /// Advances every tween (game or real delta as each is set), completing those that end.
  void update(double game_dt, double real_dt);
  void kill_all();
  size_t count() const;
  /// Tweens that are moving something now (not paused): nothing moves on screen when it is 0.
  size_t moving() const;

 private:
  friend class Tween;
  struct Item;
  struct Line;
  Item* find(std::uint64_t id) const;
  /// A cleared item, reused from an ended tween when there is one.
  std::unique_ptr<Item> new_item(Transform& target, float duration);
  Tween add(std::unique_ptr<Item> item);
  /// A path's points and lengths, kept from an ended path with room for `points` if possible.
  Line* take_line(std::size_t points);
  std::vector<std::unique_ptr<Item>> items_;
  std::vector<std::unique_ptr<Item>> spare_;  // ended items, kept with their room
  std::vector<std::unique_ptr<Line>> lines_;  // every path's line, in use or not
  std::uint64_t next_id_ = 1;
};

}  // namespace engine
