#include <algorithm>
#include <cmath>
#include <limits>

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

float Camera::fit_scale(const glm::vec3& centre, std::span<const glm::vec3> offsets) const {
  if (!(frame_aspect > 0.0f)) return 0.0f;
  const glm::mat4 to_camera = glm::inverse(transform().local_to_world());
  const glm::vec3 c(to_camera * glm::vec4(centre, 1.0f));
  const float tan_v = std::tan(glm::radians(vertical_fov_for(frame_aspect)) * 0.5f);
  const float tan_h = tan_v * frame_aspect;
  if (!(c.z > near_plane) || std::abs(c.x) > c.z * tan_h || std::abs(c.y) > c.z * tan_v)
    return 0.0f;
  // Each side of the view bounds s linearly: a * s <= b, with b >= 0 since the centre is inside.
  float best = std::numeric_limits<float>::max();
  auto bound = [&best](float a, float b) {
    if (a > 1e-9f) best = std::min(best, b / a);
  };
  for (const glm::vec3& offset : offsets) {
    const glm::vec3 q(to_camera * glm::vec4(offset, 0.0f));
    for (const float side : {1.0f, -1.0f}) {
      bound(side * q.x - tan_h * q.z, tan_h * c.z - side * c.x);
      bound(side * q.y - tan_v * q.z, tan_v * c.z - side * c.y);
    }
    bound(-q.z, c.z - near_plane);
  }
  return best == std::numeric_limits<float>::max() ? 0.0f : best;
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
