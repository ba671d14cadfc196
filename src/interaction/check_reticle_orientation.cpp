/*
 * Compares the tilt with two thresholds each frame, so jitter around one angle cannot flip the
 * flag.
 */
#include "interaction/check_reticle_orientation.hpp"

#include "core/math_ops.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void CheckReticleOrientation::Update() {
  const float tilt = math::Angle(GetTransform().Up(), Vec3(0, 1, 0));
  // From 80 to 90 degrees neither branch runs: 85 keeps whatever state came before.
  if (tilt > _maxReticleTiltDegrees) _reticleTilted = true;
  else if (tilt < _maxReticleTiltDegrees - _tolerance) _reticleTilted = false;
}

KELVARON_REGISTER_CLASS(CheckReticleOrientation, [](auto&) {})

}  // namespace kelvaron
