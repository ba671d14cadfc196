#pragma once
// The camera's path through a world: keyframed poses, interpolated smoothly. Positions follow a
// Catmull-Rom spline (cubic Hermite segments whose tangents come from the neighbouring keyframes,
// scaled for uneven spacing in time); rotations follow a squad curve through the keyframes.
//
// Before the first keyframe and after the last the pose holds still, unless the path loops: then
// time wraps around the keyframes' span and the spline closes on itself, so a looping path should
// end on the pose it starts from.
#include <vector>

#include "backends/vimbra/world.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron::vimbra {

class CameraPath {
 public:
  CameraPath() = default;  // stands still at the identity pose
  // `keys` in increasing time; an empty list stands still at the identity pose.
  CameraPath(std::vector<CameraKeyframe> keys, bool loop);

  Pose Evaluate(double time) const;
  double StartTime() const { return _keys.empty() ? 0.0 : _keys.front().time; }
  double EndTime() const { return _keys.empty() ? 0.0 : _keys.back().time; }
  bool Loops() const { return _loop; }
  const std::vector<CameraKeyframe>& Keys() const { return _keys; }

 private:
  // Keyframe i extended periodically when looping (i may be -1 or n).
  CameraKeyframe Neighbour(int i) const;
  Vec3 Tangent(int i) const;

  std::vector<CameraKeyframe> _keys;
  std::vector<Quat> _squadControls;
  bool _loop = false;
};

}  // namespace kelvaron::vimbra
