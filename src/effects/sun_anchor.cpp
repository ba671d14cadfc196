/*
 * Projects a world point into the form the sun materials take and writes it to them.
 */
#include "effects/sun_anchor.hpp"

#include <algorithm>
#include <cmath>

#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"

namespace kelvaron {

Vec3 SunAnchorOnScreen(const Camera& camera, const Material& material, const Vec3& world) {
  const Vec3 s = camera.WorldToScreenPoint(world);
  const float dmin = material.GetFloat("_NormalizedDepthMin");
  const float dmax = material.GetFloat("_NormalizedDepthMax");
  const float span = dmax - dmin;
  // With a range of 0 to 8, a depth of 2 becomes 0.25 and 10 is clamped to 1. The span check
  // avoids dividing by almost zero.
  const float z = std::abs(span) > 1e-6f ? std::clamp((s.z - dmin) / span, 0.0f, 1.0f) : 0.0f;
  return {s.x, s.y, z};
}

void SetSunProperties(Material& material, const Vec3& anchor, float globalAlpha) {
  material.SetVector("_LightAnchorPosition", Vec4(anchor, 0.0f));
  material.SetFloat("_GlobalAlphaValue", globalAlpha);
}

}  // namespace kelvaron
