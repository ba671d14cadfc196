#pragma once
// The screen's quarter turn. Camera and depth images arrive in the sensor's frame (x along the
// sensor's rows); a screen held in an orientation shows them turned about the view axis by a whole
// number of quarter turns. This is the one place that rule is written: the depth hub's screen
// rotation and reorientation, the desktop runtime's display mapping and the pulse effect take it
// from here.
//
// Turns count counter-clockwise about +Z, in quarter turns: Portrait -1 (-90 degrees, (x, y) ->
// (y, -x)), PortraitUpsideDown +1, LandscapeLeft 0, LandscapeRight 2. Other orientations have no
// turn (std::nullopt); callers decide what that means (usually: keep the previous one).
#include <optional>

#include "core/math.hpp"
#include "engine/input.hpp"

namespace kelvaron {

std::optional<int> ScreenQuarterTurns(ScreenOrientation orientation);

// cos and sin of `turns` quarter turns, exactly (any integer, negative too).
struct QuarterTurnCosSin {
  int cos = 1;
  int sin = 0;
};
QuarterTurnCosSin CosSinOfQuarterTurns(int turns);

// `v` turned by `turns` quarter turns, exactly.
Vec2 RotateQuarterTurns(Vec2 v, int turns);
Vec2i RotateQuarterTurns(Vec2i v, int turns);

// The rotation about Z by `turns` quarter turns, with exact entries.
Mat4 QuarterTurnMatrix(int turns);

// The screen rotation matrix of an orientation; std::nullopt for an orientation without a turn.
std::optional<Mat4> ScreenRotationMatrix(ScreenOrientation orientation);

}  // namespace kelvaron
