/*
 * Maps a screen orientation to quarter turns and applies them to vectors or as a matrix. The
 * rotations share one table of cosines and sines that are exactly -1, 0 or 1, so no rounding
 * enters.
 */
#include "engine/screen_rotation.hpp"

namespace kelvaron {

std::optional<int> ScreenQuarterTurns(ScreenOrientation orientation) {
  switch (orientation) {
    case ScreenOrientation::Portrait: return -1;
    case ScreenOrientation::PortraitUpsideDown: return 1;
    case ScreenOrientation::LandscapeLeft: return 0;
    case ScreenOrientation::LandscapeRight: return 2;
    default: return std::nullopt;
  }
}

// `%` keeps the sign of its left side, hence the added 4: -1 gives -1 + 4 = 3, the entry {0, -1}.
QuarterTurnCosSin CosSinOfQuarterTurns(int turns) {
  switch (((turns % 4) + 4) % 4) {
    case 1: return {0, 1};
    case 2: return {-1, 0};
    case 3: return {0, -1};
    default: return {1, 0};
  }
}

Vec2 RotateQuarterTurns(Vec2 v, int turns) {
  const QuarterTurnCosSin r = CosSinOfQuarterTurns(turns);
  const float c = static_cast<float>(r.cos), s = static_cast<float>(r.sin);
  return Vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// Turns about the origin: (3, 5) by -1 turn gives (5, -3), so pixel coordinates may come out
// negative.
Vec2i RotateQuarterTurns(Vec2i v, int turns) {
  const QuarterTurnCosSin r = CosSinOfQuarterTurns(turns);
  return Vec2i(v.x * r.cos - v.y * r.sin, v.x * r.sin + v.y * r.cos);
}

Mat4 QuarterTurnMatrix(int turns) {
  const QuarterTurnCosSin r = CosSinOfQuarterTurns(turns);
  const float c = static_cast<float>(r.cos), s = static_cast<float>(r.sin);
  Mat4 m(1.0f);  // columns are the images of the x and y axes
  m[0] = Vec4(c, s, 0.0f, 0.0f);
  // Negated while still an integer, so a zero sine does not become -0.0f.
  m[1] = Vec4(static_cast<float>(-r.sin), c, 0.0f, 0.0f);
  return m;
}

std::optional<Mat4> ScreenRotationMatrix(ScreenOrientation orientation) {
  const std::optional<int> turns = ScreenQuarterTurns(orientation);
  if (!turns) return std::nullopt;
  return QuarterTurnMatrix(*turns);
}

}  // namespace kelvaron
