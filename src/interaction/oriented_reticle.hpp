#pragma once
// Keeps its object on the real surface seen at a fixed point of the view, turned so that its up
// axis follows the surface normal estimated from depth gradients. Late every frame (after the
// depth hub's frame step, so depth and camera pose are of the same frame):
//   1. the distance to the surface at ScreenPosition, from the depth map;
//   2. the object moves onto that surface point, on the screen point's own ray;
//   3. the normal from a 5 x 5 window of depth pixels becomes the target rotation, which is
//      blended in by spherical interpolation (Interpolation is the share the old rotation keeps).
// ScreenPosition is a screen UV; depth is read at the depth-image UV that the display maps it to,
// and the normal is turned into the world with the depth camera's own matrix, so the reticle
// lands and tilts right in every screen orientation.
//
// Missing input: no depth at the centre pixel ("Invalid depth value"), no usable neighbour
// ("Invalid confidence value."), a normal that is not finite, or no main camera leave the object
// where and as it was for that frame; nothing is logged.
#include "core/math.hpp"
#include "core/result.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class OrientedReticle : public Component {
 public:
  float Interpolation = 0.75f;
  Vec2 ScreenPosition{0.5f, 0.5f};
  float Distance = 1.0f;  // shown by the distance label; the reticle leaves it alone

  // A neighbour whose depth differs from the centre's by more than this share is left out.
  static constexpr float _outlierDepthRatio = 0.2f;
  static constexpr int _windowRadiusPixels = 2;

  // Metres from the camera to the surface at ScreenPosition (straight line, not forward depth).
  Result<float> ComputeCenterScreenDistance() const;
  // The world rotation whose up axis is the surface normal at ScreenPosition.
  Result<Quat> ComputeCenterScreenOrientation() const;
  // The unit surface normal in depth camera space at a depth-image UV (facing the camera: z < 0).
  static Result<Vec3> ComputeNormalMapFromDepthWeightedMeanGradient(Vec2 depthUV);

  void LateUpdate() override;

 private:
  Vec2 DepthUV() const;
};

}  // namespace kelvaron
