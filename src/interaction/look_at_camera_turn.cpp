/*
 * Works out a level rotation facing the camera and blends towards it by elapsed time, keeping no
 * state between calls.
 */
#include "interaction/look_at_camera_turn.hpp"

#include <algorithm>

#include "core/math_ops.hpp"

namespace kelvaron {

std::optional<LookAtCameraTurn> LookAtCameraTurn::Toward(const Quat& rotation, const Vec3& position,
                                                         const Vec3& cameraPosition, float duration) {
  Vec3 direction = cameraPosition - position;
  direction.y = 0.0f;
  if (glm::dot(direction, direction) < 1e-10f) return std::nullopt;
  return LookAtCameraTurn{rotation, math::LookRotation(direction), duration};
}

Quat LookAtCameraTurn::At(float elapsed) const {
  // Testing the duration as well keeps zero out of the division below, even for a negative elapsed
  // time.
  if (Done(elapsed) || duration <= 0.0f) return to;
  return math::Nlerp(from, to, std::max(0.0f, elapsed / duration));
}

}  // namespace kelvaron
