#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "platform/scene/mesh_renderer.h"

namespace engine {

float Camera::vertical_fov_for(float aspect) const {
  if (!(horizontal_fov_degrees > 0.0f) || !(aspect > 0.0f)) return fov_degrees;
  // Same half-width at every depth: tan(v/2) = tan(h/2) / aspect. Wide screens would get a
  // narrow strip of road, so the vertical angle never drops below `fov_degrees`; a tall phone
  // gets more road and sky instead of losing the sides.
  const float half_h = glm::radians(std::clamp(horizontal_fov_degrees, 1.0f, 170.0f)) * 0.5f;
  const float v = glm::degrees(2.0f * std::atan(std::tan(half_h) / aspect));
  return std::clamp(std::max(v, fov_degrees), 1.0f, 170.0f);
}

}  // namespace engine
