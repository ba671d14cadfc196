#pragma once
// Sizes its object for how far from the camera it stands: an object made for a room, where such
// things stand about AuthoredDistanceM away, keeps its size there and shrinks (or grows) with the
// distance elsewhere, by distance / AuthoredDistanceM clamped to [MinScale, MaxScale]; within
// KeepTolerance of 1 the size is left as made, so the room looks as it was laid out. BaseScale is
// the size as made: taken from the transform on start when left at zero, and copied along with the
// other settings when the object is instantiated from a copy, so copies are not shrunk twice.
// With Continuous the size follows the distance every frame (a preview that moves with a cursor).
// With FromViewDepth the distance is the median depth in view instead (things thrown from the
// camera, which start at it); until the view has depth (at most WaitForDepthS) the size is left as
// made and measured again each frame.
// Without a main camera the size is left as it is.
#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class ScaleToView : public Component {
 public:
  float AuthoredDistanceM = 1.5f;
  float MinScale = 0.25f;
  float MaxScale = 1.5f;
  float KeepTolerance = 0.3f;
  bool Continuous = false;
  bool FromViewDepth = false;
  float WaitForDepthS = 3.0f;
  Vec3 BaseScale{0.0f};

  void Start() override;
  void Update() override;

  // The factor for an object `distanceM` from the camera.
  float ScaleFor(float distanceM) const;
  // The factor last applied to BaseScale (1 until one was).
  float Factor() const { return _factor; }

 private:
  // Whether the size could be set from a measure.
  bool Apply();

  bool _measured = false;
  double _startedAt = 0;
  float _factor = 1.0f;
};

}  // namespace kelvaron
