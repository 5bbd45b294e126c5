#pragma once
// The random source; a seed makes a headless run repeat frame for frame.
#include <cstdint>
#include <random>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
  void seed(std::uint64_t s) { gen_.seed(s); }
  /// Uniform in the closed range [lo, hi].
  float range(float lo, float hi) {
    return lo +
           (hi - lo) *
               static_cast<float>(std::uniform_int_distribution<std::uint32_t>(0, 1u << 24)(gen_)) /
               static_cast<float>(1u << 24);
  }
  /// Uniform whole number in the half-open range [lo, hi); lo when the range is empty.
  int range_int(int lo, int hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi - 1)(gen_);
  }
  float value() { return range(0.0f, 1.0f); }
  /// A uniformly random rotation.
  glm::quat rotation() {
    std::normal_distribution<float> n(0.0f, 1.0f);
    glm::quat q(n(gen_), n(gen_), n(gen_), n(gen_));
    const float len = glm::length(q);
    return len > 1e-6f ? q / len : glm::quat(1, 0, 0, 0);
  }

 private:
  std::mt19937_64 gen_;
};

}  // namespace engine
