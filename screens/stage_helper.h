#pragma once
// The shop's preview stage: a turntable far from the level on which one arrow of the browsed
// skin stands enlarged. A new skin slides the old arrow away and the new one in; while one of the
// shop's press-and-hold arrows is held the turntable spins by `offset` degrees a frame.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/game_object.h"
#include "platform/core/sequence.h"
#include "platform/tween/tween.h"

namespace KestrelQuiverfall {

class StageHelper : public engine::Component {
 public:
  static StageHelper* instance;

  /// Degrees a frame: +1 or -1 while a shop arrow is held, else 0.
  float offset = 0.0f;
  /// The resting world position; (0, 0, 0) in the scene means the default below.
  glm::vec3 late{0.0f};
  /// The camera looking at the stage (carries a Camera): each skin is scaled to fill its view.
  engine::Ref<engine::GameObject> camera;
  /// An arrow stands on the stage and a new skin may be shown.
  bool ready = false;
  engine::Tween m_tween;

  /// Shows `arrow` (taken from the pool by the caller): placed at once on an empty stage, else
  /// after the one on show has slid away. A null arrow changes nothing.
  void init_self(engine::Transform* arrow);
  void out_stage(engine::Transform* arrow);
  engine::Sequence create_new_arrow(engine::Ref<engine::Transform> arrow);
  engine::Sequence active_arrow_show();

  void awake() override;
  void update() override;
  /// After the skin's own show animation has posed it: its scale to the view, its centre on
  /// the turntable's axis.
  void late_update() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  /// Puts `arrow` on the stage and slides the stage in to `late`.
  void place(engine::Transform& arrow);
  /// Drops the arrow waiting to slide in (taken from the pool, not yet on the stage), so that a
  /// change cut short never leaves it standing at the scene root.
  void drop_waiting();
  /// The stage's scale that shows the skin, posed by `pose`, whole and large in the camera's
  /// view however the turntable turns.
  float fitted_scale(const glm::quat& pose) const;
  // The shown skin's bounds in its own space: their centre is kept on the stage's point.
  bool measured_ = false;
  glm::vec3 centre_{0.0f};
  glm::vec3 half_size_{0.0f};
  engine::Ref<engine::Transform> waiting_;
};

}  // namespace KestrelQuiverfall
