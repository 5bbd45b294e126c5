#include "platform/render/sky.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Columns across the screen: along a row the elevation only changes through the ray's length.
constexpr int kColumns = 8;
// Rows are no further apart than this (in NDC), and closer where the colour changes more than
// kMaxStep between neighbours (sampled every kScan, and down to kFinestScan where one sample to
// the next already changes more than that: the ground's fog just under the horizon).
constexpr float kMaxRow = 0.25f;
constexpr float kScan = 1.0f / 128.0f;
constexpr float kFinestScan = 1.0f / 2048.0f;
constexpr float kMaxStep = 1.5f / 255.0f;

float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

struct Rays {
  glm::mat4 inverse;
  glm::vec3 eye;
  glm::vec3 at(float x, float y) const {
    const glm::vec4 a = inverse * glm::vec4(x, y, -1.0f, 1.0f);
    const glm::vec4 b = inverse * glm::vec4(x, y, 1.0f, 1.0f);
    return glm::normalize(glm::vec3(b) / b.w - glm::vec3(a) / a.w);
  }
};

float difference(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = glm::abs(a - b);
  return std::max({d.x, d.y, d.z});
}

}  // namespace

glm::vec3 sky_color(const CameraView& cam, const glm::vec3& eye, const glm::vec3& dir) {
  const float t = dir.y;
  glm::vec3 color =
      glm::mix(glm::vec3(cam.fog_color), glm::vec3(cam.sky_bottom), smoothstep(0.0f, 0.08f, t));
  color = glm::mix(color, glm::vec3(cam.sky_top), smoothstep(0.05f, 0.75f, t));
  const float height = eye.y - cam.ground_height;
  if (cam.ground_color.a > 0.0f && t < 0.0f && height > 0.0f) {
    const glm::vec3 to_sun = -glm::normalize(cam.lighting.sun_direction);
    const glm::vec3 lit = glm::vec3(cam.ground_color) *
                          (cam.lighting.sky_light +
                           cam.lighting.sun_color * std::clamp(to_sun.y * 0.8f + 0.2f, 0.0f, 1.0f));
    const float d = -height / t;
    const float fog =
        std::clamp((d - cam.fog_start) / std::max(cam.fog_end - cam.fog_start, 0.001f), 0.0f, 1.0f);
    color = glm::mix(lit, glm::vec3(cam.fog_color), fog);
  }
  return color;
}

bool sun_may_show(const CameraView& cam) {
  if (cam.projection[3][3] != 0.0f) return false;
  const Rays rays{glm::inverse(cam.projection * cam.view), cam.eye()};
  const glm::vec3 to_sun = -glm::normalize(cam.lighting.sun_direction);
  // The glow, 0.18 * s^12 with s the cosine to the sun, stays under half a step of 255 beyond
  // s = 0.7 (about 46 degrees). The view's corners bound its rays: the sun may show when it is
  // within that angle of the cone round the view's centre that holds every corner.
  const glm::vec3 centre = rays.at(0.0f, 0.0f);
  float widest = 1.0f;  // the cosine of the cone's half angle
  for (float x : {-1.0f, 1.0f})
    for (float y : {-1.0f, 1.0f}) widest = std::min(widest, glm::dot(centre, rays.at(x, y)));
  const float cone = std::acos(std::clamp(widest, -1.0f, 1.0f));
  const float sun = std::acos(std::clamp(glm::dot(centre, to_sun), -1.0f, 1.0f));
  return sun < cone + std::acos(0.7f);
}

void build_sky_gradient(const CameraView& cam, std::vector<SkyVertex>& out) {
  out.clear();
  const Rays rays{glm::inverse(cam.projection * cam.view), cam.eye()};
  auto column_x = [](int c) { return -1.0f + 2.0f * static_cast<float>(c) / kColumns; };
  auto row_colors = [&](float y, glm::vec3* colors) {
    for (int c = 0; c <= kColumns; ++c)
      colors[c] = sky_color(cam, rays.eye, rays.at(column_x(c), y));
  };
  auto emit = [&](float y0, const glm::vec3* c0, float y1, const glm::vec3* c1) {
    for (int c = 0; c < kColumns; ++c) {
      const float x0 = column_x(c), x1 = column_x(c + 1);
      const SkyVertex a{{x0, y0}, glm::vec4(c0[c], 1.0f)}, b{{x1, y0}, glm::vec4(c0[c + 1], 1.0f)};
      const SkyVertex d{{x0, y1}, glm::vec4(c1[c], 1.0f)}, e{{x1, y1}, glm::vec4(c1[c + 1], 1.0f)};
      out.insert(out.end(), {a, b, e, a, e, d});
    }
  };
  // The horizon is a kink in the colours (sky above, fogged ground below): a row ends on it.
  float horizon = 2.0f;
  if (rays.at(0.0f, -1.0f).y < 0.0f && rays.at(0.0f, 1.0f).y > 0.0f) {
    float lo = -1.0f, hi = 1.0f;
    for (int i = 0; i < 24; ++i) {
      const float mid = 0.5f * (lo + hi);
      (rays.at(0.0f, mid).y < 0.0f ? lo : hi) = mid;
    }
    horizon = 0.5f * (lo + hi);
  }
  glm::vec3 last[kColumns + 1], previous[kColumns + 1], next[kColumns + 1];
  float last_y = -1.0f, previous_y = -1.0f;
  row_colors(last_y, last);
  std::copy(std::begin(last), std::end(last), previous);
  float scan = kScan;
  for (float y = -1.0f; y < 1.0f;) {
    float at = std::min(y + scan, 1.0f);
    if (y < horizon && at > horizon) at = horizon;
    row_colors(at, next);
    float local = 0.0f;
    for (int c = 0; c <= kColumns; ++c) local = std::max(local, difference(next[c], previous[c]));
    if (local > kMaxStep && at - y > kFinestScan) {
      scan *= 0.5f;
      continue;
    }
    scan = std::min(scan * 2.0f, kScan);
    y = at;
    float step = 0.0f;
    for (int c = 0; c <= kColumns; ++c) step = std::max(step, difference(next[c], last[c]));
    // Close the row at the last sample that kept within the step, or at the top of the screen.
    const bool too_far = step > kMaxStep || at - last_y > kMaxRow;
    if (too_far && previous_y > last_y) {
      emit(last_y, last, previous_y, previous);
      last_y = previous_y;
      std::copy(std::begin(previous), std::end(previous), last);
    }
    previous_y = at;
    std::copy(std::begin(next), std::end(next), previous);
    if (at == horizon && previous_y > last_y) {
      emit(last_y, last, previous_y, previous);
      last_y = previous_y;
      std::copy(std::begin(previous), std::end(previous), last);
    }
  }
  if (previous_y > last_y) emit(last_y, last, previous_y, previous);
}

bool same_sky_gradient(const CameraView& a, const CameraView& b) {
  // Followed by a camera rig, the view's up axis and height wobble in their last bits from frame
  // to frame; far below what moves a colour by a step of 255.
  constexpr float kClose = 1e-5f;
  const glm::vec3 up_a(a.view[1]), up_b(b.view[1]);
  const float height_a = a.eye().y - a.ground_height, height_b = b.eye().y - b.ground_height;
  const auto& la = a.lighting;
  const auto& lb = b.lighting;
  return glm::all(glm::lessThanEqual(glm::abs(up_a - up_b), glm::vec3(kClose))) &&
         std::abs(height_a - height_b) <= kClose * std::max(1.0f, std::abs(height_a)) &&
         a.projection == b.projection && a.sky_top == b.sky_top && a.sky_bottom == b.sky_bottom &&
         a.fog_color == b.fog_color && a.ground_color == b.ground_color &&
         a.fog_start == b.fog_start && a.fog_end == b.fog_end &&
         la.sun_direction == lb.sun_direction && la.sun_color == lb.sun_color &&
         la.sky_light == lb.sky_light;
}

}  // namespace engine
