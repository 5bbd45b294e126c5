/*
 * Steps its object towards one target waypoint a frame and picks the next on arrival. Nothing
 * moves until a target is set, which init_path_move does while putting the object on the first
 * waypoint. From then on update counts wait_time down, steps, measures the distance left and moves
 * index on by add_num, whose sign is the direction of travel.
 */
#include "level/kestrel_path_move.h"

#include <algorithm>

#include "level/kestrel_path_defind.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace KestrelQuiverfall {

std::int32_t KestrelPathMove::waypoint_count() const {
  const KestrelPathDefind* p = path.get();
  return p ? static_cast<std::int32_t>(p->pathPoints.size()) : 0;
}

// Null for a missing path, an index outside the list or an empty slot; update stands still on a
// null target.
engine::Transform* KestrelPathMove::waypoint(std::int32_t i) const {
  const KestrelPathDefind* p = path.get();
  if (!p || i < 0 || i >= static_cast<std::int32_t>(p->pathPoints.size())) return nullptr;
  return p->pathPoints[static_cast<size_t>(i)].get();
}

void KestrelPathMove::init_path_move(KestrelPathDefind* _path) {
  if (_path) path = _path;
  index = 0;
  target = waypoint(0);
  if (engine::Transform* first = target.get()) transform().set_position(first->position());
}

void KestrelPathMove::update() {
  const float dt = static_cast<float>(engine().time().delta);
  if (wait_time >= 0.0f) {
    wait_time -= dt;
    return;
  }
  engine::Transform* goal = target.get();
  if (!path.get() || !is_move || !goal) return;

  const glm::vec3 here = transform().position();
  const glm::vec3 there = goal->position();
  if (move_type == KestrelMoveType::MoveTowards) {
    const glm::vec3 delta = there - here;
    const float distance = glm::length(delta);
    // A step that would reach the waypoint lands exactly on it: with a step of 0.16 and 0.1 to go,
    // the mover takes 0.1 and does not swing past.
    const float step = dt * move_speed;
    transform().set_position(distance <= step || distance == 0.0f ? there
                                                                  : here + delta / distance * step);
  } else if (move_type == KestrelMoveType::Lerp) {
    // Each frame covers a share of what is left, so judge_distance has to end the approach; the
    // clamp keeps a long frame from overshooting.
    transform().set_position(here + (there - here) * std::clamp(dt * move_speed, 0.0f, 1.0f));
  }

  now_distance = glm::distance(transform().position(), there);
  if (now_distance > judge_distance) return;

  index += add_num;
  const std::int32_t count = waypoint_count();
  if (index >= count) {
    engine::log_debug("track: move on list end");
    switch (repeat_type) {
      case KestrelRepeatType::SimpleRepeat:
        add_num = 1;
        index = 0;
        if (engine::Transform* first = waypoint(0)) transform().set_position(first->position());
        break;
      case KestrelRepeatType::PingPong:
        // With two waypoints index goes from 2 back to 1, the point just reached; the next step
        // arrives there again and makes 0 the target.
        add_num = -1;
        index -= 1;
        break;
      case KestrelRepeatType::Single:
        index = 0;
        add_num = 1;
        is_move = false;
        break;
      default:
        is_move = false;
        break;
    }
    if (OnMoveEnd) OnMoveEnd(game_object());
  } else if (index <= 0) {
    add_num = 1;
    index = 0;
  }
  if (index < count) target = waypoint(index);
}

}  // namespace KestrelQuiverfall
