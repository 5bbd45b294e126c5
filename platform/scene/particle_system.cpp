/*
 * Emits particles in bursts and at a steady rate, then moves, recolours and retires them. Frame
 * updates and simulate() both go through advance(), which emits first and ages afterwards, so new
 * particles already move in the step that made them.
 */
#include "platform/scene/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace engine {

void ParticleSystem::awake() {
  // Room for what lives at once, so that a burst in a run allocates nothing.
  const float lives = std::max(lifetime, 0.0f);
  // Bursts whose particles overlap: with lifetime 1 and duration 0.4, ceil(2.5) + 1 = 4.
  const float bursts = loop && duration > 0.0f ? std::ceil(lives / duration) + 1.0f : 1.0f;
  const float most = static_cast<float>(std::max(burst, 0)) * bursts + std::max(rate, 0.0f) * lives;
  // The cap limits only the memory reserved ahead; beyond it the vector grows as needed.
  particles_.reserve(static_cast<size_t>(std::min(most, 4096.0f)) + 1);
  if (play_on_awake) play();
}

void ParticleSystem::play() {
  playing_ = true;
  emitted_time_ = 0.0f;
  emit_debt_ = 0.0f;
  ++play_count_;
  emit(burst);
}

// Ends emission only; live particles go on until their life runs out.
void ParticleSystem::stop() { playing_ = false; }

void ParticleSystem::simulate(float seconds, bool restart) {
  if (restart) {
    clear();
    play();
  }
  const float step = 1.0f / 60.0f;
  // Whole steps only, so the simulated time can run slightly past `seconds`.
  for (float t = 0; t < seconds; t += step) advance(step);
}

void ParticleSystem::emit(int count) {
  Random& random = engine().random();
  const glm::vec3 origin = transform().position();
  const glm::vec3 up = transform().up();
  for (int i = 0; i < count; ++i) {
    glm::vec3 dir(random.range(-1, 1), random.range(-1, 1), random.range(-1, 1));
    // A vector this close to zero has no usable direction to normalise.
    if (glm::dot(dir, dir) < 1e-4f) dir = up;
    dir = glm::normalize(glm::mix(up, glm::normalize(dir), spread));
    Particle p;
    p.position = origin;
    p.velocity = dir * speed * random.range(0.6f, 1.0f);
    p.life = lifetime * random.range(0.7f, 1.0f);
    p.size = size * random.range(0.7f, 1.3f);
    p.color = color_start;
    particles_.push_back(p);
  }
}

void ParticleSystem::advance(float dt) {
  if (playing_ && rate > 0.0f) {
    // Carries the fraction of a particle between steps: rate 30 at 1/60 s adds 0.5, so one appears
    // every second step.
    emit_debt_ += rate * dt;
    const int n = static_cast<int>(emit_debt_);
    emit_debt_ -= static_cast<float>(n);
    emit(n);
  }
  emitted_time_ += dt;
  if (playing_ && emitted_time_ >= duration) {
    if (loop) {
      emitted_time_ = 0.0f;
      emit(burst);
    } else {
      playing_ = false;
    }
  }
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    const float f = p.life > 0 ? p.age / p.life : 1.0f;
    p.color = glm::mix(color_start, color_end, glm::clamp(f, 0.0f, 1.0f));
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleSystem::update() { advance(static_cast<float>(engine().time().delta)); }

}  // namespace engine
