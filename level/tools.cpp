/*
 * Rounds floats to a given number of decimals and computes one turning step towards a target. The
 * three rounding overloads share one range check and one double-precision calculation, and differ
 * only in the form of the result and of the error value.
 */
#include "level/tools.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/number_text.h"
#include "platform/core/transform.h"

namespace KestrelQuiverfall {
namespace {

bool decimals_ok(std::int32_t count) {
  if (count >= 0 && count <= Tools::kMaxDecimals) return true;
  engine::log_error("tools: cannot round to " + std::to_string(count) +
                    " decimals (0 to 15 allowed)");
  return false;
}

// Scales up, rounds to a whole number and scales back. With 0.125 and count 2, 12.5 becomes 12 and
// the result is 0.12. Callers check count first.
double round_to(float number, std::int32_t count) {
  const double scale = std::pow(10.0, count);
  // nearbyint follows the default rounding mode: halves go to the even neighbour.
  return std::nearbyint(static_cast<double>(number) * scale) / scale;
}

}  // namespace

float Tools::floating_point_type_interception(float number, std::int32_t count) {
  if (!decimals_ok(count)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(round_to(number, count));
}

double Tools::floating_point_type_interception(float number, std::int32_t count,
                                               std::int32_t /*a*/) {
  if (!decimals_ok(count)) return std::numeric_limits<double>::quiet_NaN();
  return round_to(number, count);
}

std::string Tools::floating_point_type_interception(float number, std::int32_t count, float /*b*/) {
  if (!decimals_ok(count)) return {};
  const double value = round_to(number, count);
  return engine::shortest_decimal(value);
}

glm::quat Tools::CameraRotateToLookAt(const engine::Transform& self,
                                      const engine::Transform& target, float rotateSpeed) const {
  const glm::quat from = self.rotation();
  const glm::vec3 dir = target.position() - self.position();
  // The test is on squared length, so it catches distances below about 1e-6, where normalizing
  // would divide by zero or nearly so.
  if (glm::dot(dir, dir) < 1e-12f) return from;
  const glm::vec3 forward = glm::normalize(dir);
  if (std::abs(forward.y) > 0.9999f) return from;  // straight up or down: no yaw to look along
  const glm::quat look = glm::quatLookAtLH(forward, glm::vec3(0.0f, 1.0f, 0.0f));
  const float dt = static_cast<float>(self.game_object().engine().time().delta);
  // A delta of 0.02 s at rotateSpeed 5 covers a tenth of the remaining turn. Without the clamp, a
  // long frame could push the factor past 1 and overshoot the target.
  return glm::slerp(from, look, std::clamp(dt * rotateSpeed, 0.0f, 1.0f));
}

}  // namespace KestrelQuiverfall
