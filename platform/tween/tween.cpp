/*
 * Moves transforms and plain values over time. Each starter fills an Item with its start and end
 * values and hands back a Tween, which finds the item again by id. The manager's update advances
 * the items, writes the eased values, runs completions, and last moves ended items to a spare list
 * for reuse. Killing only marks an item dead; it stays in the list until the next update sweeps it
 * out. Path tweens also borrow a Line, which the same sweep gives back.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

#include <glm/gtx/quaternion.hpp>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"

namespace engine {

float apply_ease(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::OutQuad:
      // Rises fast and flattens at the end: t = 0.5 gives -0.5 * -1.5 = 0.75.
      return -t * (t - 2.0f);
  }
  return t;
}

namespace {
// Tweens at once before the pool grows: a map's moving gates, a podium's steps and the main
// screen's panels together stay well below it.
constexpr std::size_t kPooledTweens = 256;
}  // namespace

/// Straight segments through points, walked by the fraction of their length.
struct TweenManager::Line {
  std::vector<glm::vec3> points;
  std::vector<float> cumulative;  // length up to each point
  float length = 0.0f;
  bool in_use = false;

  // Refills the line in place. Clearing and assigning keep the vectors' capacity, which is what
  // makes a reserved line useful.
  void build(const glm::vec3& start, const std::vector<glm::vec3>& rest) {
    points.clear();
    points.push_back(start);
    points.insert(points.end(), rest.begin(), rest.end());
    cumulative.assign(points.size(), 0.0f);
    for (size_t i = 1; i < points.size(); ++i)
      cumulative[i] = cumulative[i - 1] + glm::distance(points[i - 1], points[i]);
    length = cumulative.back();
  }
  glm::vec3 at(float fraction) const {
    if (points.empty()) return glm::vec3(0.0f);
    // With all points in one place there is no length to divide, so the last point stands for the
    // whole line.
    if (length <= 0.0f) return points.back();
    const float d = std::clamp(fraction, 0.0f, 1.0f) * length;
    // Finds the first point strictly beyond d, which also steps over repeated points. With
    // cumulative lengths 0, 3, 7 and fraction 0.5, d is 3.5, the point found is number 2, and f =
    // (3.5 - 3) / 4 = 0.125 of the last segment.
    const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), d);
    if (it == cumulative.end()) return points.back();
    const size_t i = static_cast<size_t>(it - cumulative.begin());  // first point beyond d
    if (i == 0) return points.front();
    const float seg = cumulative[i] - cumulative[i - 1];
    const float f = seg > 0.0f ? (d - cumulative[i - 1]) / seg : 1.0f;
    return points[i - 1] + (points[i] - points[i - 1]) * f;
  }
};

// State of one tween. Items are held by unique_ptr and recycled, so a pointer to one stays good
// while the list grows, but only the id tells whether it is still the same tween.
struct TweenManager::Item {
  // Every kind the engine knows keeps its values here and needs no callback (which would
  // allocate); plain values bring their own `apply`.
  enum class Kind { Custom, Move, LocalMove, MoveAxis, LocalRotate, Path } kind = Kind::Custom;
  std::uint64_t id = 0;
  Ref<Transform> target;
  float duration = 0.0f;
  float elapsed = 0.0f;
  Ease ease = Ease::OutQuad;
  bool paused = false;
  bool dead = false;
  bool real_time = false;
  // MoveAxis uses only x of both, whichever axis it moves.
  glm::vec3 from{0.0f}, to{0.0f};
  glm::quat rotation_from{1.0f, 0.0f, 0.0f, 0.0f}, rotation_to{1.0f, 0.0f, 0.0f, 0.0f};
  int axis = 0;
  bool local = false;
  Line* line = nullptr;              // Kind::Path, given back when the tween ends
  float look_ahead = 0.0f;           // Kind::Path
  std::function<void(float)> apply;  // eased fraction -> target, for Kind::Custom
  std::function<void()> on_complete;
  ObjectHandle owner_object;  // on_complete(owner, call)
  // A plain pointer, to be followed only after `owner_object` has proved alive.
  Component* owner = nullptr;
  void (*owner_call)(Component&) = nullptr;

  // Writes the value for the eased fraction f. The target is not checked here: update does that
  // just before the call.
  void step(float f) {
    Transform* t = target.get();
    switch (kind) {
      case Kind::Custom:
        apply(f);
        return;
      case Kind::Move:
        // At the end `to` is set as given, since from + (to - from) can miss it by a rounding
        // error.
        t->set_position(f >= 1.0f ? to : from + (to - from) * f);
        return;
      case Kind::LocalMove:
        t->set_local_position(f >= 1.0f ? to : from + (to - from) * f);
        return;
      case Kind::MoveAxis: {
        // Only the one coordinate moves: the others are read fresh every step.
        glm::vec3 p = local ? t->local_position() : t->position();
        p[axis] = f >= 1.0f ? to.x : from.x + (to.x - from.x) * f;  // land exactly: callers
        if (local)                                                  // compare the end value
          t->set_local_position(p);
        else
          t->set_position(p);
        return;
      }
      case Kind::LocalRotate:
        if (f >= 1.0f)
          t->set_local_euler_angles(to);  // land exactly on the asked angles
        else
          t->set_local_rotation(glm::slerp(rotation_from, rotation_to, f));
        return;
      case Kind::Path:
        walk(*t, f);
        return;
    }
  }

  // Places the target on the line and, unless look_ahead is negative, turns it towards a point
  // further along.
  void walk(Transform& t, float f) const {
    const glm::vec3 pos = line->at(f);
    t.set_position(pos);
    if (look_ahead < 0.0f) return;
    // Near the end no point lies far enough ahead, so the direction over the last stretch is used.
    // With look_ahead 0.05 and f = 0.97, that is from 0.95 to 1.0, and the target keeps a steady
    // heading to the end.
    glm::vec3 dir = f + look_ahead <= 1.0f
                        ? line->at(f + look_ahead) - pos
                        : line->at(1.0f) - line->at(std::max(0.0f, 1.0f - look_ahead));
    // Too short to normalize; the rotation stays as it was.
    if (glm::dot(dir, dir) < 1e-10f) return;
    dir = glm::normalize(dir);
    // Looking straight up or down leaves the roll around the up axis undefined, so the last
    // rotation is kept.
    if (std::abs(glm::dot(dir, glm::vec3(0, 1, 0))) > 0.9999f) return;
    t.set_rotation(glm::quatLookAtLH(dir, glm::vec3(0, 1, 0)));
  }
};

TweenManager::TweenManager() {
  // The pool is filled before the first tween: a map with more tweens at once than the last
  // one meets room already there.
  items_.reserve(kPooledTweens);
  spare_.reserve(kPooledTweens);
  for (std::size_t i = 0; i < kPooledTweens; ++i) spare_.push_back(std::make_unique<Item>());
}
TweenManager::~TweenManager() = default;

// Takes the first free line with enough room, otherwise the roomiest free one, which then grows,
// and makes a new line only when all are in use. With free lines of 8 and 20 points, asking for 12
// or for 30 both give the second.
TweenManager::Line* TweenManager::take_line(std::size_t points) {
  Line* best = nullptr;
  for (const auto& line : lines_) {
    if (line->in_use) continue;
    if (line->points.capacity() >= points) {
      best = line.get();
      break;
    }
    if (!best || line->points.capacity() > best->points.capacity()) best = line.get();
  }
  if (!best) best = lines_.emplace_back(std::make_unique<Line>()).get();
  best->in_use = true;
  return best;
}

// Dead items still in the list are passed over, so a handle goes stale at once when its tween is
// killed or ends.
TweenManager::Item* TweenManager::find(std::uint64_t id) const {
  for (const auto& item : items_)
    if (item->id == id && !item->dead) return item.get();
  return nullptr;
}

// Resetting a spare item to Item{} wipes the settings of its former tween, such as pause, easing
// and owner call.
std::unique_ptr<TweenManager::Item> TweenManager::new_item(Transform& target, float duration) {
  std::unique_ptr<Item> item;
  if (spare_.empty()) {
    item = std::make_unique<Item>();
  } else {
    item = std::move(spare_.back());
    spare_.pop_back();
    *item = Item{};
  }
  item->target = &target;
  item->duration = duration;
  return item;
}

// Ids count up and are not reused, so an old handle cannot reach a new tween that got the same
// recycled item.
Tween TweenManager::add(std::unique_ptr<Item> item) {
  item->id = next_id_++;
  const std::uint64_t id = item->id;
  items_.push_back(std::move(item));
  return Tween(this, id);
}

Tween TweenManager::move(Transform& target, const glm::vec3& to, float duration) {
  auto item = new_item(target, duration);
  item->kind = Item::Kind::Move;
  // The start is read now, not at the first step, so a later change of position does not shift it.
  item->from = target.position();
  item->to = to;
  return add(std::move(item));
}

Tween TweenManager::local_move(Transform& target, const glm::vec3& to, float duration) {
  auto item = new_item(target, duration);
  item->kind = Item::Kind::LocalMove;
  item->from = target.local_position();
  item->to = to;
  return add(std::move(item));
}

Tween TweenManager::move_axis(Transform& target, Axis axis, float to, float duration, bool local) {
  auto item = new_item(target, duration);
  item->kind = Item::Kind::MoveAxis;
  item->axis = static_cast<int>(axis);
  item->local = local;
  // Stored in x whatever the axis is; step reads it from there.
  item->from.x = (local ? target.local_position() : target.position())[item->axis];
  item->to.x = to;
  return add(std::move(item));
}

Tween TweenManager::local_rotate(Transform& target, const glm::vec3& to, float duration) {
  auto item = new_item(target, duration);
  item->kind = Item::Kind::LocalRotate;
  // The steps between follow the shorter arc: from 0 to 270 degrees about one axis, the target
  // turns 90 degrees the other way. The Euler angles are kept as well for the exact end value.
  item->rotation_from = target.local_rotation();
  item->rotation_to = quat_from_euler_degrees(to);
  item->to = to;
  return add(std::move(item));
}

Tween TweenManager::path(Transform& target, const std::vector<glm::vec3>& points,
                         float duration_or_speed, PathOptions options) {
  // One more than the given points, for the target's own position.
  Line* line = take_line(points.size() + 1);
  line->build(target.position(), points);  // the path starts where the target stands
  // The line must be built first, since a speed needs its length: 12 units at speed 4 last 3
  // seconds. A speed of zero or less gives duration 0, which ends on the next update.
  auto item =
      new_item(target, options.speed_based
                           ? (duration_or_speed > 0.0f ? line->length / duration_or_speed : 0.0f)
                           : duration_or_speed);
  item->kind = Item::Kind::Path;
  item->line = line;
  item->look_ahead = options.look_ahead;
  return add(std::move(item));
}

void TweenManager::reserve_path(std::size_t points) {
  Line* line = take_line(points + 1);
  line->points.reserve(points + 1);
  line->cumulative.reserve(points + 1);
  // The line goes back as free, with its room kept. Another reservation before a path starts may
  // pick this same line and only enlarge it.
  line->in_use = false;
}

// The kind stays Custom, so step calls `apply` unchecked and it must not be empty. The owner is
// not moved; the tween ends without completion when it is gone.
Tween TweenManager::value(Transform& owner, float duration, std::function<void(float)> apply) {
  auto item = new_item(owner, duration);
  item->apply = std::move(apply);
  return add(std::move(item));
}

void TweenManager::update(double game_dt, double real_dt) {
  const size_t n = items_.size();  // tweens made by a completion start next frame
  // Walked by index because a callback may add tweens and make the vector reallocate. The items
  // themselves do not move.
  for (size_t i = 0; i < n; ++i) {
    Item* item = items_[i].get();
    if (item->dead || item->paused) continue;
    if (!item->target) {
      item->dead = true;  // its object is gone
      continue;
    }
    item->elapsed += static_cast<float>(item->real_time ? real_dt : game_dt);
    // A duration of zero is done on the first update and goes straight to its end value.
    const bool done = item->elapsed >= item->duration;
    const float t = item->duration > 0.0f ? std::min(item->elapsed / item->duration, 1.0f) : 1.0f;
    item->step(done ? 1.0f : apply_ease(item->ease, t));
    if (done) {
      // Marked before the completion runs, so the tween's own handle already reads as inactive
      // there.
      item->dead = true;
      // A callback takes precedence over an owner call when both are set.
      if (item->on_complete) {
        auto callback = std::move(item->on_complete);
        callback();  // may add tweens or kill all: `item` is not used after this
      } else if (item->owner_call) {
        Component* owner = item->owner;
        void (*call)(Component&) = item->owner_call;
        // The level may be gone by the time the tween ends.
        if (item->owner_object.alive() && !owner->destroyed()) call(*owner);
      }
    }
  }
  // Ended items wait in spare_ for the next tween, their callbacks (and what those hold) let go.
  std::size_t kept = 0;
  // Living items slide down over the gaps in their order, and ended ones leave null pointers that
  // the final resize drops.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->dead) {
      items_[i]->apply = nullptr;
      items_[i]->on_complete = nullptr;
      // A killed path holds its line until this point, so a path started before the next update
      // takes another one.
      if (items_[i]->line) items_[i]->line->in_use = false;
      items_[i]->line = nullptr;
      spare_.push_back(std::move(items_[i]));
    } else {
      if (kept != i) items_[kept] = std::move(items_[i]);
      ++kept;
    }
  }
  items_.resize(kept);
}

// Only marks, since a completion may call this while update is walking the list. Tweens killed
// between updates end without their completion.
void TweenManager::kill_all() {
  for (auto& item : items_) item->dead = true;
}

// Includes paused tweens.
size_t TweenManager::count() const {
  return static_cast<size_t>(
      std::count_if(items_.begin(), items_.end(), [](const auto& it) { return !it->dead; }));
}

size_t TweenManager::moving() const {
  return static_cast<size_t>(std::count_if(
      items_.begin(), items_.end(), [](const auto& it) { return !it->dead && !it->paused; }));
}

// Like the other calls of a handle, this looks the item up by id and does nothing when it has
// ended. The manager is held by plain pointer and must outlive the handle.
Tween& Tween::ease(Ease e) {
  if (auto* item = manager_ ? manager_->find(id_) : nullptr) item->ease = e;
  return *this;
}
Tween& Tween::on_complete(std::function<void()> callback) {
  if (auto* item = manager_ ? manager_->find(id_) : nullptr)
    item->on_complete = std::move(callback);
  return *this;
}
Tween& Tween::on_complete(Component& owner, void (*call)(Component&)) {
  if (auto* item = manager_ ? manager_->find(id_) : nullptr) {
    // Update prefers a callback, so an earlier one has to go or the owner call would not run.
    item->on_complete = nullptr;
    item->owner_object = handle_of(owner.game_object());
    item->owner = &owner;
    item->owner_call = call;
  }
  return *this;
}
Tween& Tween::real_time() {
  if (auto* item = manager_ ? manager_->find(id_) : nullptr) item->real_time = true;
  return *this;
}
// The target stays where the last step left it.
void Tween::kill() {
  if (auto* item = manager_ ? manager_->find(id_) : nullptr) item->dead = true;
}
void Tween::pause() {
  if (auto* item = manager_ ? manager_->find(id_) : nullptr) item->paused = true;
}
void Tween::play() {
  if (auto* item = manager_ ? manager_->find(id_) : nullptr) item->paused = false;
}
bool Tween::active() const { return manager_ && manager_->find(id_); }
bool Tween::paused() const {
  auto* item = manager_ ? manager_->find(id_) : nullptr;
  return item && item->paused;
}
// In seconds even for a path started by speed; 0 once the tween has ended.
float Tween::duration() const {
  auto* item = manager_ ? manager_->find(id_) : nullptr;
  return item ? item->duration : 0.0f;
}
float Tween::elapsed() const {
  auto* item = manager_ ? manager_->find(id_) : nullptr;
  return item ? item->elapsed : 0.0f;
}

}  // namespace engine
