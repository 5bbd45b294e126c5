#pragma once
// The shop's preview stage: a turntable far from the level on which one arrow of the browsed
// skin stands enlarged. A new skin slides the old arrow away and the new one in; while one of the
// shop's press-and-hold arrows is held the turntable spins by `offset` degrees a frame.
#include <glm/glm.hpp>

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
  void on_disable() override;
  void on_destroy() override;

 private:
  /// Puts `arrow` on the stage and slides the stage in to `late`.
  void place(engine::Transform& arrow);
  /// Drops the arrow waiting to slide in (taken from the pool, not yet on the stage), so that a
  /// change cut short never leaves it standing at the scene root.
  void drop_waiting();
  glm::vec3 centre_offset_{0.0f};  // the shown skin's place: its bounds' centre on the stage
  engine::Ref<engine::Transform> waiting_;
};

}  // namespace KestrelQuiverfall
