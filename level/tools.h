#pragma once
// Small helpers: rounding to a count of decimals, turning towards a target, building lists.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

namespace engine {
class Transform;
}

namespace KestrelQuiverfall {

class Tools {
 public:
  /// Decimals the rounding accepts: 0 .. 15.
  static constexpr std::int32_t kMaxDecimals = 15;

  /// `number` rounded to `count` decimals (halves to even) in double, narrowed back to float.
  /// A count outside 0..15 is an argument error: logged, and NaN is returned.
  static float floating_point_type_interception(float number, std::int32_t count);
  /// The same rounding kept in double precision; `a` only selects this form.
  static double floating_point_type_interception(float number, std::int32_t count, std::int32_t a);
  /// The shortest decimal text of the rounded double; `b` only selects this form. "" on an
  /// argument error.
  static std::string floating_point_type_interception(float number, std::int32_t count, float b);

  /// Spherical step from self's rotation towards looking at target (world up), by the frame's
  /// game time x rotateSpeed (clamped to 0..1). Returned, not applied.
  glm::quat CameraRotateToLookAt(const engine::Transform& self, const engine::Transform& target,
                                 float rotateSpeed) const;

  template <class T>
  static std::vector<T> create_list(std::int32_t count) {
    return count > 0 ? std::vector<T>(static_cast<size_t>(count)) : std::vector<T>{};
  }
};

}  // namespace KestrelQuiverfall
