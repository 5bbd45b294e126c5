#pragma once
// One step of the staircase at the end of the track: a reward multiplier shown on its labels,
// the squads standing on it, and the fireworks lit when the run ends here.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/sequence.h"

#include <glm/glm.hpp>

namespace engine {
class Camera;
class MeshRenderer;
class ParticleSystem;
}  // namespace engine

namespace KestrelQuiverfall {

class Podium : public engine::Component {
 public:
  /// The step multipliers, step n at index n - 1: the float nearest each of 1.0, 1.2, ... 5.0.
  static const std::array<float, 21> step_table;
  /// The step number 1..21 of a multiplier (exact float equality); 0 when it is not a step.
  static std::int32_t step_of(float magnification);
  /// "X" and the multiplier with one decimal: X1.0, X1.2, ... X5.0.
  static std::string label_of(float magnification);
  /// The multiplier in its shortest decimal form (1.2, 2), as reported to analytics.
  static std::string shortest_text(float magnification);

  float magnification = 1.0f;
  /// Parent of the squads on this step; carries the tag "Podium".
  engine::Ref<engine::Transform> enemy_papa;
  /// Inactive until the run ends on this step.
  std::vector<engine::Ref<engine::ParticleSystem>> fireworks_effects;
  /// Parent of the labels; every child carries a TextMesh.
  engine::Ref<engine::Transform> text_papa;
  /// Step number from the table; stays 0 when the multiplier is not a step.
  std::int32_t count = 0;
  /// The step's own model, coloured from `colour_ramp` by its multiplier.
  engine::Ref<engine::MeshRenderer> step_model;
  /// Colours from the lowest multiplier (x1) to the highest (x5), evenly spaced: a step takes the
  /// colour of its place along them, so the staircase reads "higher is better" at a glance.
  /// Lightness climbs along the ramp too, for players who do not tell the hues apart.
  std::vector<glm::vec4> colour_ramp;
  /// How much larger the labels of the step reached grow.
  float lit_label_scale = 1.5f;
  /// The swarm has come onto this step.
  bool climbed = false;
  /// The run ended on this step: its fireworks fly and its labels have grown.
  bool lit = false;

  /// The colour of the ramp at `magnification` (the ends beyond x1 and x5); white with no ramp.
  static glm::vec4 ramp_colour(const std::vector<glm::vec4>& ramp, float magnification);

  /// Switches the step's sensor on (at the check line).
  void active_podium();
  /// Plays "Podium<count>" on the step's animator.
  void trigger_podium();
  /// Switches on every firework object of this step (its glow among them) and grows its labels.
  void light_fireworks();

  void awake() override;
  void start() override;
  std::string check_layout() const override;
};

/// Keeps a label upright and turned to the scene camera, so that it reads square-on from
/// wherever the camera looks at it.
class FaceCamera : public engine::Component {
 public:
  void late_update() override;

 private:
  engine::Ref<engine::Camera> camera_;
};

/// A firework that bursts at a random spot every 3..10 s of real time while it is active.
class FireworkHelper : public engine::Component {
 public:
  /// Local placement with a random tilt (true) or a world placement (false).
  bool local = true;
  engine::Ref<engine::ParticleSystem> player;

  void start() override;
  std::string check_layout() const override;

 private:
  engine::Sequence bursts();
};

}  // namespace KestrelQuiverfall
