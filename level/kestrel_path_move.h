#pragma once
// Moves its object from waypoint to waypoint every frame, at a constant speed or easing in,
// and at the end of the list stops, starts over or turns back.
#include <cstdint>
#include <functional>

#include "level/kestrel_move_type.h"
#include "level/kestrel_repeat_type.h"
#include "platform/core/game_object.h"

namespace KestrelQuiverfall {

class KestrelPathDefind;

class KestrelPathMove : public engine::Component {
 public:
  engine::Ref<KestrelPathDefind> path;
  KestrelRepeatType repeat_type = KestrelRepeatType::None;
  KestrelMoveType move_type = KestrelMoveType::Lerp;
  bool is_move = true;
  /// MoveTowards: units per second; Lerp: fraction of the remaining way per second.
  float move_speed = 0.1f;
  /// Arrival radius around a waypoint (world units).
  float judge_distance = 0.005f;
  /// Called with the mover's object each time the end of the list is reached.
  std::function<void(engine::GameObject&)> OnMoveEnd;

  std::int32_t index = -1;
  engine::Ref<engine::Transform> target;
  /// Countdown in game seconds; while it is 0 or more the mover only counts it down.
  float wait_time = 0.0f;
  float now_distance = 0.0f;
  std::int32_t add_num = 1;

  /// Starts (or restarts) at the first waypoint of `_path` (or of the current path).
  void init_path_move(KestrelPathDefind* _path);
  void update() override;

 private:
  engine::Transform* waypoint(std::int32_t i) const;
  std::int32_t waypoint_count() const;
};

}  // namespace KestrelQuiverfall
