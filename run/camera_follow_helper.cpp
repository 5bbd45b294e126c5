#include "run/camera_follow_helper.h"

#include "platform/core/engine.h"
#include "platform/tween/tween.h"

namespace KestrelQuiverfall {

CameraFollowHelper* CameraFollowHelper::instance = nullptr;

void CameraFollowHelper::awake() { instance = this; }

void CameraFollowHelper::on_destroy() {
  if (instance == this) instance = nullptr;
}

void CameraFollowHelper::set_default_offset() {
  // A swing still under way would drag the rig away from its fresh pose.
  swing_move_.kill();
  swing_turn_.kill();
  if (engine::Transform* rider = target.get()) transform().set_parent(rider, true);
  // The swarm stands on the track's first point now, so this world pose fixes the rig's
  // offset from the swarm for the whole run.
  transform().set_position(default_offset);
  transform().set_local_euler_angles({default_angle, 0.0f, 0.0f});
}

void CameraFollowHelper::set_check_offset() {
  engine::TweenManager& tweens = engine().tweens();
  swing_move_ = tweens.local_move(transform(), check_offset, kSwingTime);
  swing_turn_ = tweens.local_rotate(transform(), {check_angle, 0.0f, 0.0f}, kSwingTime);
}

}  // namespace KestrelQuiverfall
