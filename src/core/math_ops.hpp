#pragma once
// Operations on the engine math types, as free functions in namespace kelvaron::math (kept out of
// kelvaron itself so that names such as Reflect or Lerp never collide with component methods).
//
// Conventions
// - World space is left-handed: X right, Y up, Z forward. Matrices apply to column vectors
//   (p' = M * p), so M = A * B applies B first.
// - Handedness rule: a positive angle about an axis turns clockwise when looking along the axis
//   from the origin. Positive yaw (about Y) turns +Z towards +X, positive pitch (about X) turns +Z
//   towards -Y (looking down), positive roll (about Z) turns +X towards +Y. Numerically these are
//   the usual rotation matrices, so GLM's quaternions and `q * v` already follow the rule.
// - Angles are in degrees. Euler angles (x = pitch, y = yaw, z = roll) are applied about Z first,
//   then X, then Y: R = Ry * Rx * Rz. EulerAngles() reports each angle in [0, 360); code that needs
//   a signed angle uses WrapAngle180, which maps to (-180, 180].
// - Cameras look down +Z of their view space. Projections map view space into OpenGL clip space:
//   after the divide by w, NDC z is -1 at the near plane and +1 at the far plane.
// - Scalar rules: Lerp clamps t to 0..1 (LerpUnclamped does not); SmoothStep(u) = 3u^2 - 2u^3 with
//   u clamped to 0..1; RoundToInt sends halves to the even neighbour; integer division truncates
//   toward zero, which C++ `/` on integers already does (DivTrunc only spells it out and defines
//   division by zero).
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/math.hpp"

namespace kelvaron::math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

// ---------------------------------------------------------------------------------------------
// Scalars

// Clamps v to [lo, hi]; when lo > hi the result is lo for v < lo and hi otherwise (never UB).
template <typename T>
constexpr T Clamp(T v, std::type_identity_t<T> lo, std::type_identity_t<T> hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
// Whether every component is a finite number (a depth lookup without depth gives infinities).
inline bool IsFinite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

constexpr float Clamp01(float v) {
  return Clamp(v, 0.0f, 1.0f);
}

constexpr float LerpUnclamped(float a, float b, float t) {
  return a + (b - a) * t;
}
constexpr float Lerp(float a, float b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}
inline Vec2 LerpUnclamped(const Vec2& a, const Vec2& b, float t) {
  return a + (b - a) * t;
}
inline Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) {
  return a + (b - a) * t;
}
inline Vec4 LerpUnclamped(const Vec4& a, const Vec4& b, float t) {
  return a + (b - a) * t;
}
inline Vec2 Lerp(const Vec2& a, const Vec2& b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}
inline Vec4 Lerp(const Vec4& a, const Vec4& b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}
inline Color LerpUnclamped(const Color& a, const Color& b, float t) {
  return Color::FromVec4(LerpUnclamped(a.ToVec4(), b.ToVec4(), t));
}
inline Color Lerp(const Color& a, const Color& b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}

// Where v lies between a and b, clamped to 0..1; 0 when a == b.
constexpr float InverseLerp(float a, float b, float v) {
  return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
}

// 3u^2 - 2u^3 with u clamped to 0..1.
constexpr float SmoothStep(float u) {
  u = Clamp01(u);
  return u * u * (3.0f - 2.0f * u);
}
// Interpolates from `from` to `to` with the smoothed parameter SmoothStep(t).
constexpr float SmoothStep(float from, float to, float t) {
  return from + (to - from) * SmoothStep(t);
}

// Moves current towards target by at most maxDelta (a negative maxDelta moves away).
constexpr float MoveTowards(float current, float target, float maxDelta) {
  const float d = target - current;
  if ((d < 0 ? -d : d) <= maxDelta) return target;
  return current + (d < 0 ? -maxDelta : maxDelta);
}
Vec2 MoveTowards(const Vec2& current, const Vec2& target, float maxDistanceDelta);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistanceDelta);

// 1 for zero and positive values, -1 for negative ones.
constexpr float Sign(float v) {
  return v >= 0.0f ? 1.0f : -1.0f;
}

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), independent of
// the floating-point rounding mode.
float Round(float v);
// Round() as an int; NaN gives 0 and values beyond the int range saturate.
int RoundToInt(float v);
int FloorToInt(float v);
int CeilToInt(float v);

// a / b truncated toward zero (what C++ `/` does on integers). Division by zero gives 0 and
// INT_MIN / -1 gives INT_MIN instead of trapping.
constexpr int DivTrunc(int a, int b) {
  if (b == 0) return 0;
  if (b == -1) return a == std::numeric_limits<int>::min() ? a : -a;
  return a / b;
}

// t wrapped into [0, length); 0 when length <= 0.
float Repeat(float t, float length);
// t bouncing between 0 and length: 0 -> length -> 0 -> ...
float PingPong(float t, float length);

// Angle wrapped into [0, 360).
float WrapAngle360(float degrees);
// Angle wrapped into (-180, 180].
float WrapAngle180(float degrees);
inline Vec3 WrapAngles360(const Vec3& d) {
  return {WrapAngle360(d.x), WrapAngle360(d.y), WrapAngle360(d.z)};
}
inline Vec3 WrapAngles180(const Vec3& d) {
  return {WrapAngle180(d.x), WrapAngle180(d.y), WrapAngle180(d.z)};
}
// Shortest signed difference from current to target, in (-180, 180].
inline float DeltaAngle(float current, float target) {
  return WrapAngle180(target - current);
}

// True when a and b differ by less than one part in a million of the larger magnitude; values
// near zero must be (almost exactly) zero to compare equal.
bool Approximately(float a, float b);

// ---------------------------------------------------------------------------------------------
// Vectors

// v / |v|, or the zero vector when |v| is below 1e-5 (instead of NaN).
Vec3 Normalized(const Vec3& v);
Vec2 Normalized(const Vec2& v);
// Component of v along onNormal (which need not be unit length); zero for a zero normal.
Vec3 Project(const Vec3& v, const Vec3& onNormal);
// v without its component along planeNormal.
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal);
// Mirror image of a direction off a surface with the given unit normal.
Vec3 Reflect(const Vec3& direction, const Vec3& normal);
// Unsigned angle between two vectors in degrees (0..180); 0 when either is zero.
float Angle(const Vec3& from, const Vec3& to);
// Angle from `from` to `to` in degrees (-180..180), positive when the turn about `axis` follows
// the handedness rule.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);

// ---------------------------------------------------------------------------------------------
// Rotations

inline Quat Identity() {
  return Quat(1, 0, 0, 0);
}

// Rotation from Euler angles in degrees (R = Ry * Rx * Rz).
Quat Euler(float x, float y, float z);
inline Quat Euler(const Vec3& degrees) {
  return Euler(degrees.x, degrees.y, degrees.z);
}
// Euler angles in degrees, each in [0, 360). The pitch is chosen in [-90, 90] (so it reads in
// [0, 90] or [270, 360)); at exactly +-90 degrees of pitch the roll is reported as 0.
Vec3 EulerAngles(const Quat& q);

// Rotation by `degrees` about `axis` (normalised here); identity for a zero axis.
Quat AngleAxis(float degrees, const Vec3& axis);
// Angle in degrees (0..360) and unit axis of q; the identity gives 0 and (1, 0, 0).
void ToAngleAxis(const Quat& q, float& degrees, Vec3& axis);

// Rotation that maps +Z to `forward` and +Y as close to `up` as possible. A zero forward gives
// the identity; an up parallel to forward gives the shortest rotation from +Z to forward.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Shortest rotation taking the direction of `from` to that of `to`. Opposite vectors give a half
// turn about an axis perpendicular to `from`; a zero vector gives the identity.
Quat FromToRotation(const Vec3& from, const Vec3& to);

// Spherical interpolation along the shorter arc; Slerp clamps t to 0..1.
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat SlerpUnclamped(const Quat& a, const Quat& b, float t);
// Normalised linear interpolation along the shorter arc, t clamped to 0..1.
Quat Nlerp(const Quat& a, const Quat& b, float t);
inline Quat Lerp(const Quat& a, const Quat& b, float t) {
  return Nlerp(a, b, t);
}

// Angle in degrees (0..180) of the rotation that takes a to b.
float Angle(const Quat& a, const Quat& b);
float Dot(const Quat& a, const Quat& b);
Quat Normalize(const Quat& q);  // identity for a zero quaternion
Quat Inverse(const Quat& q);
inline Vec3 Rotate(const Quat& q, const Vec3& v) {
  return q * v;
}
// Turns `from` towards `to` by at most maxDegrees (without overshooting).
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);

// ---------------------------------------------------------------------------------------------
// Matrices

// Translation * rotation * scale: scales first, then rotates, then moves.
Mat4 Trs(const Vec3& position, const Quat& rotation, const Vec3& scale = Vec3(1.0f));
Mat4 Inverse(const Mat4& m);
// M * (p, 1) divided by w.
Vec3 MultiplyPoint(const Mat4& m, const Vec3& p);
// M * (p, 1) for affine M: no projective divide.
Vec3 MultiplyPoint3x4(const Mat4& m, const Vec3& p);
// The upper 3x3 of M applied to v (directions: no translation).
Vec3 MultiplyVector(const Mat4& m, const Vec3& v);

// Parts of a TRS matrix (no shear assumed).
Vec3 ExtractPosition(const Mat4& m);
Vec3 ExtractScale(const Mat4& m);
Quat ExtractRotation(const Mat4& m);

// Perspective projection of a camera looking down +Z, vertical field of view in degrees.
Mat4 Perspective(float fovYDegrees, float aspect, float near, float far);
// Perspective projection from the frustum's extents at the near plane (view-space x and y of its
// left, right, bottom and top edges), as given by camera intrinsics; allows an off-centre axis.
Mat4 Frustum(float left, float right, float bottom, float top, float near, float far);
// Orthographic projection of the box [left, right] x [bottom, top] x [near, far] of view space.
Mat4 Orthographic(float left, float right, float bottom, float top, float near, float far);
// Orthographic projection centred on the view axis: halfHeight up and down, halfHeight * aspect
// left and right.
Mat4 Orthographic(float halfHeight, float aspect, float near, float far);
// World-to-camera matrix of a camera at `position` with `rotation`: the inverse of its TRS
// without scale.
Mat4 ViewMatrix(const Vec3& position, const Quat& rotation);

}  // namespace kelvaron::math
