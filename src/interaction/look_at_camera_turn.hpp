#pragma once
// The turn of an object about the vertical axis to face the camera, over a fixed time: what the
// avatar and the placed objects do when asked to look at the viewer. The rotation at any time of
// the turn comes from here; each component runs its own frame loop over it (a sequence), setting
// At(elapsed) every frame until Done(elapsed), which sets the target rotation itself.
#include <optional>

#include "core/math.hpp"

namespace kelvaron {

struct LookAtCameraTurn {
  Quat from;
  Quat to;
  float duration = 0.5f;  // seconds

  // The turn from `rotation` at `position` to face `cameraPosition` horizontally; none when the
  // camera is straight above or below.
  static std::optional<LookAtCameraTurn> Toward(const Quat& rotation, const Vec3& position,
                                                const Vec3& cameraPosition, float duration);

  // The rotation `elapsed` seconds into the turn: `from` at 0, exactly `to` from `duration` on.
  Quat At(float elapsed) const;
  bool Done(float elapsed) const { return elapsed >= duration; }
};

}  // namespace kelvaron
