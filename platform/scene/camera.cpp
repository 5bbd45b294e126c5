#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/world.h"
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

std::optional<glm::vec2> Camera::screen_point(glm::vec3 world, float aspect) const {
  if (!(aspect > 0.0f)) return std::nullopt;
  // The projection the scene is drawn with: left-handed, looking along +z.
  const glm::mat4 projection =
      glm::perspectiveLH_NO(glm::radians(vertical_fov_for(aspect)), aspect, near_plane, far_plane);
  const glm::vec4 clip =
      projection * glm::inverse(transform().local_to_world()) * glm::vec4(world, 1.0f);
  if (!(clip.w > 1e-4f)) return std::nullopt;
  return glm::vec2(clip) / clip.w * 0.5f + 0.5f;
}

Camera* Camera::drawing(World& world) {
  Camera* camera = nullptr;
  world.for_each<Camera>([&](Camera& c) {
    if (c.enabled() && (!camera || c.depth > camera->depth)) camera = &c;
  });
  return camera;
}

}  // namespace engine
