#pragma once
// The avatar's ground probe: a march along a segment through the depth map.
#include <cstdint>
#include <vector>

#include "core/math.hpp"

namespace kelvaron {

class AvatarNavigationHelper {
 public:
  AvatarNavigationHelper() = delete;

  // The returned point when the march finds no surface.
  static Vec3 NoHit();
  static bool IsHit(const Vec3& p);

  // Marches from `start` towards `end` in steps of `step` metres and returns the first point that
  // lies at or behind the real surface in `depthArray` (the main camera's forward distance at least
  // the depth at its pixel); pixels without depth are passed over. The last point tested is the
  // first one beyond `end`. Returns NoHit() (every component -inf) when nothing is hit, when
  // `start` equals `end`, when `step` is not positive, or without a main camera.
  static Vec3 RaycastDepth(const std::vector<std::int16_t>& depthArray, const Vec3& start,
                           const Vec3& end, float step);
};

}  // namespace kelvaron
