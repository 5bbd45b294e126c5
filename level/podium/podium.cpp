#include "level/podium/podium.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/const_app.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/number_text.h"
#include "platform/physics/physics.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/scene/particle_system.h"

namespace KestrelQuiverfall {
namespace {
constexpr const char* kPodiumTag = "Podium";
// With reduced motion, the share of a firework's sparks that still fly.
constexpr int kGentleShare = 3;

std::string shortest(double value) { return engine::shortest_decimal(value); }
}  // namespace

// Written out as decimals so each entry is the float nearest the step's value, not a running
// sum of 0.2s that would drift off the labels.
const std::array<float, 21> Podium::step_table = {1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f, 2.2f,
                                                  2.4f, 2.6f, 2.8f, 3.0f, 3.2f, 3.4f, 3.6f,
                                                  3.8f, 4.0f, 4.2f, 4.4f, 4.6f, 4.8f, 5.0f};

std::int32_t Podium::step_of(float value) {
  for (size_t i = 0; i < step_table.size(); ++i)
    if (step_table[i] == value) return static_cast<std::int32_t>(i + 1);
  return 0;
}

std::string Podium::label_of(float value) {
  if (std::isfinite(value) && value == std::trunc(value)) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(value));
    return std::string("X") + buffer + ".0";
  }
  // One decimal, halves to even (the default rounding mode), then the shortest text of that.
  const double rounded = std::nearbyint(static_cast<double>(value) * 10.0) / 10.0;
  return "X" + shortest(rounded);
}

std::string Podium::shortest_text(float value) { return engine::shortest_decimal(value); }

glm::vec4 Podium::ramp_colour(const std::vector<glm::vec4>& ramp, float value) {
  if (ramp.empty()) return glm::vec4(1.0f);
  if (ramp.size() == 1 || !std::isfinite(value)) return ramp.front();
  const float first = step_table.front(), last = step_table.back();
  const float at = std::clamp((value - first) / (last - first), 0.0f, 1.0f) *
                   static_cast<float>(ramp.size() - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(at), ramp.size() - 2);
  return glm::mix(ramp[i], ramp[i + 1], at - static_cast<float>(i));
}

void Podium::awake() {
  count = step_of(magnification);
  const glm::vec4 colour = ramp_colour(colour_ramp, magnification);
  if (engine::MeshRenderer* model = step_model.get(); model && !colour_ramp.empty())
    model->tint = colour;
  engine::Transform* labels = text_papa.get();
  if (!labels) return;
  const std::string text = label_of(magnification);
  for (engine::Transform* child : labels->children()) {
    if (auto* mesh = child->game_object().get_component<engine::TextMesh>()) mesh->text = text;
    // The plate behind a label is the step's colour, darkened so white letters read on it
    // whatever the ground around is.
    if (colour_ramp.empty()) continue;
    for (auto* plate : child->game_object().get_components_in_children<engine::MeshRenderer>(true))
      plate->tint = glm::vec4(glm::vec3(colour) * 0.5f, 1.0f);
  }
}

void Podium::start() {
  // No step may be met before the check line switches them all on.
  if (auto* sensor = get_component<engine::BoxCollider>()) sensor->set_enabled(false);
}

void Podium::active_podium() {
  if (auto* sensor = get_component<engine::BoxCollider>()) sensor->set_enabled(true);
}

void Podium::trigger_podium() {
  climbed = true;
  if (auto* animator = get_component<engine::Animator>())
    animator->play("Podium" + std::to_string(count));
}

void Podium::light_fireworks() {
  lit = true;
  const bool gentle = ConstApp::reduced_motion();
  for (const auto& effect : fireworks_effects) {
    engine::ParticleSystem* p = effect.get();
    if (!p) continue;
    if (gentle && !p->game_object().active_self()) {
      // Fewer, slower sparks: the burst still says "won" without filling the screen with motion.
      p->burst = std::max(1, p->burst / kGentleShare);
      p->rate /= kGentleShare;
      p->speed *= 0.5f;
    }
    p->game_object().set_active(true);
  }
  if (engine::Transform* labels = text_papa.get())
    for (engine::Transform* child : labels->children())
      child->set_local_scale(glm::vec3(lit_label_scale));
}

std::string Podium::check_layout() const {
  if (!game_object().compare_tag(kPodiumTag))
    return "a podium step's root must carry the tag \"Podium\"";
  if (!get_component<engine::BoxCollider>()) return "podium step has no BoxCollider (its sensor)";
  // A step pays its pot times this: below 1 or past 100 it is a typing slip, not a design.
  if (!(magnification >= 1.0f && magnification <= 100.0f))
    return "podium magnification " + shortest_text(magnification) + " is outside 1..100";
  if (!get_component<engine::Animator>())
    return "podium step has no Animator (it plays \"Podium<n>\")";
  if (!enemy_papa) return "podium step has no enemy_papa (the parent of its squads)";
  if (enemy_papa.get() == &transform() || !enemy_papa->is_child_of(transform()))
    return "podium enemy_papa must be an object below the step's root";
  if (enemy_papa->parent() != &transform())
    return "podium enemy_papa must be a direct child of the step's root";
  if (!enemy_papa->game_object().compare_tag(kPodiumTag))
    return "podium enemy_papa must carry the tag \"Podium\"";
  if (!text_papa) return "podium step has no text_papa (the parent of its labels)";
  for (engine::Transform* child : text_papa->children())
    if (!child->game_object().get_component<engine::TextMesh>())
      return "podium label '" + child->game_object().name() + "' has no TextMesh";
  for (size_t i = 0; i < fireworks_effects.size(); ++i)
    if (!fireworks_effects[i])
      return "podium fireworks_effects item " + std::to_string(i) + " is empty";
  return {};
}

// ---- Labels --------------------------------------------------------------------------------

void FaceCamera::late_update() {
  if (!camera_) camera_ = world().find_first<engine::Camera>();
  const engine::Camera* camera = camera_.get();
  if (!camera) return;
  // Parallel to the screen rather than pointed at the eye: every label of a row then shares one
  // slant, and none leans into its neighbour.
  transform().set_rotation(camera->transform().rotation());
}

// ---- Fireworks ---------------------------------------------------------------------------

void FireworkHelper::start() {
  if (!player) player = get_component<engine::ParticleSystem>();
  start_sequence(bursts());
}

engine::Sequence FireworkHelper::bursts() {
  engine::Random& random = engine().random();
  for (;;) {
    // With reduced motion the bursts come far apart.
    const float spacing = ConstApp::reduced_motion() ? 3.0f : 1.0f;
    co_await engine::wait_real_seconds(spacing * random.range(3.0f, 10.0f));
    const float x = random.range(-1.58f, 1.58f);
    const float y = random.range(-5.4f, 5.4f);
    if (local) {
      const float z = random.range(-1.0f, 3.0f);
      transform().set_local_position({x, y, z});
      const float ax = static_cast<float>(random.range_int(0, 360));
      const float ay = static_cast<float>(random.range_int(0, 360));
      const float az = static_cast<float>(random.range_int(0, 360));
      transform().set_local_euler_angles({ax, ay, az});
    } else {
      transform().set_position({x, y, 0.0f});
    }
    if (engine::ParticleSystem* p = player.get()) p->play();
  }
}

std::string FireworkHelper::check_layout() const {
  if (!player && !get_component<engine::ParticleSystem>())
    return "firework has no ParticleSystem to play";
  return {};
}

}  // namespace KestrelQuiverfall
