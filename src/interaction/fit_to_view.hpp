#pragma once
// Fits virtual content laid out for one room to whatever the camera sees. The object's children
// were placed in world space around AuthoredViewCentre, the point that the room's camera showed at
// the middle of its screen looking along AuthoredCameraYaw, in a view whose median depth was
// AuthoredDistanceM. Once the depth hub has a depth image (waiting at most WaitForDepthS):
//   - when the view's median depth is near the authored one (within KeepScaleTolerance of a scale
//     of 1) and most of the content is in front of the camera and on screen, it stays where it
//     was laid out, so the room's arrangement around its furniture is kept;
//   - otherwise the object's transform carries the arrangement to the surface under the middle of
//     the screen (or, without depth there, the median depth straight ahead), turned by the
//     camera's heading and kept upright, and scales it about that point by the ratio of the median
//     depths, clamped to [MinScale, MaxScale]: a desk seen from 60 cm, even from straight above,
//     gets a small arrangement where the camera looks, a hall a larger one.
// A child whose bounds reach within the camera's near surface (or behind it), on start or after
// the fit, is hidden; the others are shown (the children start active). Without depth after the
// wait (no hub, a blank sensor) the content is fitted for the authored distance.
#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class FitToView : public Component {
 public:
  float AuthoredDistanceM = 3.2f;  // the room's start view
  Vec3 AuthoredViewCentre{0.2f, 0.8f, 2.5f};
  float AuthoredCameraYaw = 0.0f;  // degrees about +Y; 0 looks along +Z
  float MinScale = 0.2f;
  float MaxScale = 2.0f;
  float KeepScaleTolerance = 0.35f;
  float WaitForDepthS = 3.0f;

  void Start() override;

  // The scale the last fit chose (1 before it ran or when the content was kept).
  float FittedScale() const { return _fittedScale; }
  bool Fitted() const { return _fitted; }

 private:
  Sequence FitWhenDepthArrives();
  void Fit(float medianM);
  bool InViewAsLaidOut() const;
  // Deactivates the children that reach within the camera's near surface, activates the others.
  void HideAtTheCamera();

  float _fittedScale = 1.0f;
  bool _fitted = false;
};

}  // namespace kelvaron
