/*
 * RaycastDepth projects points along the segment through the main camera and compares their
 * forward distance with the depth map. Callers tell a miss from a hit with IsHit, which relies on
 * NoHit being non-finite.
 */
#include "interaction/avatar_navigation_helper.hpp"

#include <cmath>
#include <limits>

#include "depth/depth_source.hpp"
#include "engine/rendering/camera.hpp"

namespace kelvaron {

Vec3 AvatarNavigationHelper::NoHit() {
  return Vec3(-std::numeric_limits<float>::infinity());
}

bool AvatarNavigationHelper::IsHit(const Vec3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

Vec3 AvatarNavigationHelper::RaycastDepth(const std::vector<std::int16_t>& depthArray,
                                          const Vec3& start, const Vec3& end, float step) {
  const Vec3 delta = end - start;
  const float lengthSq = glm::dot(delta, delta);
  Camera* camera = Camera::Main();
  // The negated comparisons also turn away NaN lengths and steps.
  if (!(lengthSq > 0.0f) || !(step > 0.0f) || !camera) return NoHit();
  const Vec3 u = delta / std::sqrt(lengthSq);
  for (int k = 0;; ++k) {
    // Multiplying by k avoids the rounding error that repeated addition would gather.
    const Vec3 p = start + u * (step * static_cast<float>(k));
    const Vec3 screen = camera->WorldToScreenPoint(p);
    if (screen.z > 0.0f) {
      const Vec2i xy = DepthSource::ScreenToDepthXY(static_cast<int>(screen.x),
                                                    static_cast<int>(screen.y));
      const float d = DepthSource::GetDepthFromXY(xy.x, xy.y, depthArray);
      if (d != 0.0f && screen.z >= d) return p;
    }
    const Vec3 travelled = p - start;
    // Checked after the sample: a length of 1.2 with steps of 0.5 tests 0, 0.5, 1 and 1.5.
    if (glm::dot(travelled, travelled) > lengthSq) break;
  }
  return NoHit();
}

}  // namespace kelvaron
