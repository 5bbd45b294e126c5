#pragma once
// A simple particle emitter, simulated on the CPU in world space: bursts and a steady rate.
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace engine {

struct Particle {
  glm::vec3 position;
  glm::vec3 velocity;
  float age = 0.0f;
  float life = 1.0f;
  float size = 0.2f;
  glm::vec4 color{1.0f};
};

class ParticleSystem : public Component {
 public:
  // Editor values.
  int burst = 30;         // particles emitted at play()
  float rate = 0.0f;      // particles per second while playing
  float duration = 1.0f;  // seconds of emission by rate
  bool loop = false;
  bool play_on_awake = false;
  float lifetime = 1.0f;  // seconds
  float speed = 4.0f;     // units per second
  float spread = 1.0f;    // 0: along +y of the object, 1: every direction
  float size = 0.25f;
  glm::vec3 gravity{0.0f, -6.0f, 0.0f};
  glm::vec4 color_start{1.0f, 0.9f, 0.3f, 1.0f};
  glm::vec4 color_end{1.0f, 0.3f, 0.1f, 0.0f};

  void play();
  void stop();
  void clear() { particles_.clear(); }
  /// Advances the system `seconds` at once (restart first when asked).
  void simulate(float seconds, bool restart = true);
  bool is_playing() const { return playing_; }
  /// Times play() was called (tests read it).
  int play_count() const { return play_count_; }
  const std::vector<Particle>& particles() const { return particles_; }

  void awake() override;
  void update() override;

 private:
  void emit(int count);
  void advance(float dt);
  std::vector<Particle> particles_;
  bool playing_ = false;
  float emitted_time_ = 0.0f;
  float emit_debt_ = 0.0f;
  int play_count_ = 0;
};

}  // namespace engine
