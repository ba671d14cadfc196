/*
 * Builds random directions, points and rotations from Range and Value draws, so each call advances
 * the shared engine_.
 */
#include "engine/random.hpp"

#include <cmath>

#include "core/math_ops.hpp"

namespace kelvaron {

Vec3 Random::OnUnitSphere() {
  // Uniform on the sphere: uniform height and uniform angle.
  float z = Range(-1.0f, 1.0f);
  float a = Range(0.0f, 6.28318530718f);
  float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

Vec3 Random::InsideUnitSphere() {
  // The cube root evens out density by volume: a draw of 0.125 gives radius 0.5, which encloses an
  // eighth of the ball.
  return OnUnitSphere() * std::cbrt(Value());
}

Vec2 Random::InsideUnitCircle() {
  float a = Range(0.0f, 6.28318530718f);
  // The square root does the same by area: 0.25 gives radius 0.5, a quarter of the disc.
  float r = std::sqrt(Value());
  return {r * std::cos(a), r * std::sin(a)};
}

Quat Random::Rotation() {
  return math::Normalize(
      Quat(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f)));
}

}  // namespace kelvaron
