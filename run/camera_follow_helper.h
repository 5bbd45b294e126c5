#pragma once
// The camera rig: rides on the swarm as its child, behind it on the track and higher up once
// the swarm enters the podium area.
#include <glm/glm.hpp>

#include "platform/core/game_object.h"
#include "platform/tween/tween.h"

namespace KestrelQuiverfall {

class CameraFollowHelper : public engine::Component {
 public:
  static CameraFollowHelper* instance;
  /// Seconds of the swing to the podium pose.
  static constexpr float kSwingTime = 2.0f;

  /// What the camera rides on (the swarm).
  engine::Ref<engine::Transform> target;

  /// Child of the target, at the default world position and pitch.
  void set_default_offset();
  /// Swings (2 s, default easing) to the podium pose, local to the target.
  void set_check_offset();

  glm::vec3 default_pose_position() const { return default_offset; }
  glm::vec3 check_pose_position() const { return check_offset; }
  float default_pitch() const { return default_angle; }
  float check_pitch() const { return check_angle; }

  void awake() override;
  void on_destroy() override;

 private:
  glm::vec3 default_offset{0.0f, 3.2f, -5.45f};
  glm::vec3 check_offset{0.0f, 22.9f, -17.3f};
  float default_angle = 16.0f;
  float check_angle = 21.373f;
  engine::Tween swing_move_;
  engine::Tween swing_turn_;
};

}  // namespace KestrelQuiverfall
