/*
 * Computes scalar helpers, vector geometry, rotations and camera matrices with free functions that
 * share no state. Many of the rotation functions widen their input to double, normalise it, work
 * there and narrow the result to float at the end. Slerp and RotateTowards rest on SlerpUnclamped,
 * Perspective on Frustum, and the symmetric Orthographic on the off-centre one. ViewMatrix and the
 * projections belong together: both take +Z as the viewing direction.
 */
#include "core/math_ops.hpp"

#include <algorithm>
#include <cmath>

namespace kelvaron::math {

namespace {

// Rotations are composed and decomposed in double so that angles near the poles and near-opposite
// directions keep their precision; results are returned in float.
using DVec3 = glm::dvec3;
using DQuat = glm::dquat;

constexpr double kDegToRadD = 3.14159265358979323846 / 180.0;
constexpr double kRadToDegD = 180.0 / 3.14159265358979323846;

DQuat ToDouble(const Quat& q) {
  return DQuat(q.w, q.x, q.y, q.z);
}
Quat ToFloat(const DQuat& q) {
  return Quat(static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y),
              static_cast<float>(q.z));
}

// Falls back to the identity for a quaternion too close to zero to have a direction, which avoids
// dividing by zero.
DQuat NormalizeD(const DQuat& q) {
  const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  if (n < 1e-30) return DQuat(1, 0, 0, 0);
  return DQuat(q.w / n, q.x / n, q.y / n, q.z / n);
}

// A quaternion holds half the angle: 90 degrees about Y gives w = cos 45 = 0.7071 and y = sin 45 =
// 0.7071. The axis must have unit length, or the result will not.
DQuat AxisRotationD(double degrees, const DVec3& unitAxis) {
  const double half = degrees * kDegToRadD * 0.5;
  const double s = std::sin(half);
  return DQuat(std::cos(half), unitAxis.x * s, unitAxis.y * s, unitAxis.z * s);
}

// Converting an out-of-range float to int is undefined in C++, so large values stop at the int
// limits: 3e9 gives 2147483647. NaN gives 0. -2^31 is itself a valid int, hence the strict
// comparison on the low side.
int SaturateToInt(float v) {
  if (std::isnan(v)) return 0;
  // 2147483520 is the largest float below 2^31.
  if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (v < -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scalars

float Round(float v) {
  // For an infinity, v - f below would be NaN.
  if (!std::isfinite(v)) return v;
  const float f = std::floor(v);
  const float diff = v - f;  // exact for floats
  if (diff < 0.5f) return f;
  if (diff > 0.5f) return f + 1.0f;
  // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5, whose floor is -3,
  // gives -2.
  return std::fmod(f, 2.0f) == 0.0f ? f : f + 1.0f;
}

int RoundToInt(float v) {
  return SaturateToInt(Round(v));
}
int FloorToInt(float v) {
  return SaturateToInt(std::floor(v));
}
int CeilToInt(float v) {
  return SaturateToInt(std::ceil(v));
}

// Wraps t into the range from 0 up to but not including length. The floor makes negative values
// wrap upwards: t = -1 with length 3 gives -1 + 3 = 2. The negated test also turns away a NaN
// length.
float Repeat(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  const float r = t - std::floor(t / length) * length;
  // Rounding can land exactly on length for tiny negative t.
  return r >= length ? 0.0f : std::max(r, 0.0f);
}

// Goes up and down with period 2 * length: for length 3, t = 4 gives 3 - |4 - 3| = 2, and t = 6 is
// back at 0.
float PingPong(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  return length - std::fabs(Repeat(t, length * 2.0f) - length);
}

float WrapAngle360(float degrees) {
  if (!std::isfinite(degrees)) return degrees;
  // fmod keeps the sign of its input, so -90 stays -90 and needs the added turn to become 270.
  float r = std::fmod(degrees, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return r >= 360.0f ? 0.0f : r;  // -1e-8 + 360 rounds to 360
}

// The result lies above -180 and up to 180 inclusive: 270 becomes -90, and -180 becomes 180.
float WrapAngle180(float degrees) {
  const float r = WrapAngle360(degrees);
  return r > 180.0f ? r - 360.0f : r;
}

bool Approximately(float a, float b) {
  // Relative to the larger value: near 1000 the tolerance is about 0.001. The tiny floor lets two
  // zeros pass the strict comparison, which a tolerance of 0 would fail.
  const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                   8.0f * std::numeric_limits<float>::denorm_min());
  return std::fabs(b - a) < tolerance;
}

Vec2 MoveTowards(const Vec2& current, const Vec2& target, float maxDistanceDelta) {
  const Vec2 d = target - current;
  const float dist = glm::length(d);
  // Stops at the target instead of overshooting, and the zero test guards the division below. A
  // negative delta moves away: from (0, 0) towards (10, 0), 3 gives (3, 0), 12 gives the target
  // and -3 gives (-3, 0).
  if (dist == 0.0f || (maxDistanceDelta >= 0.0f && dist <= maxDistanceDelta)) return target;
  return current + d / dist * maxDistanceDelta;
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistanceDelta) {
  const Vec3 d = target - current;
  const float dist = glm::length(d);
  if (dist == 0.0f || (maxDistanceDelta >= 0.0f && dist <= maxDistanceDelta)) return target;
  return current + d / dist * maxDistanceDelta;
}

// ---------------------------------------------------------------------------------------------
// Vectors

Vec3 Normalized(const Vec3& v) {
  // Vectors too short for a reliable direction give zero instead of huge or NaN components, so
  // callers must expect a result that is not unit length.
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : Vec3(0.0f);
}

Vec2 Normalized(const Vec2& v) {
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : Vec2(0.0f);
}

// Dividing by the squared length means onNormal need not be unit: (3, 4, 0) onto (2, 0, 0) gives 6
// / 4 = 1.5 times it, (3, 0, 0). A near-zero onNormal gives zero, and ProjectOnPlane then returns
// v unchanged.
Vec3 Project(const Vec3& v, const Vec3& onNormal) {
  const float sq = glm::dot(onNormal, onNormal);
  if (sq < std::numeric_limits<float>::epsilon()) return Vec3(0.0f);
  return onNormal * (glm::dot(v, onNormal) / sq);
}

Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal) {
  return v - Project(v, planeNormal);
}

// Expects a unit normal and does not normalise it. (1, -1, 0) on the normal (0, 1, 0) becomes (1,
// 1, 0).
Vec3 Reflect(const Vec3& direction, const Vec3& normal) {
  return direction - 2.0f * glm::dot(normal, direction) * normal;
}

float Angle(const Vec3& from, const Vec3& to) {
  const DVec3 a(from), b(to);
  // atan2 of the cross product's length and the dot product stays precise near 0 and 180 degrees,
  // where acos does not. Both scale with the input lengths, so neither vector has to be unit.
  const double c = glm::length(glm::cross(a, b));
  const double d = glm::dot(a, b);
  if (c == 0.0 && d == 0.0) return 0.0f;  // a zero vector
  return static_cast<float>(std::atan2(c, d) * kRadToDegD);
}

// The axis only picks the sign: from X to Y is 90 about +Z and -90 about -Z. When the cross
// product has no part along the axis, the angle stays positive.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  const float unsignedAngle = Angle(from, to);
  const float s = glm::dot(axis, glm::cross(from, to));
  return s < 0.0f ? -unsignedAngle : unsignedAngle;
}

// ---------------------------------------------------------------------------------------------
// Rotations

Quat Euler(float x, float y, float z) {
  const DQuat qy = AxisRotationD(y, DVec3(0, 1, 0));
  const DQuat qx = AxisRotationD(x, DVec3(1, 0, 0));
  const DQuat qz = AxisRotationD(z, DVec3(0, 0, 1));
  // Applied right to left: roll about Z, then pitch about X, then yaw about Y. EulerAngles
  // decomposes this same order, so change both together.
  return ToFloat(qy * qx * qz);
}

Vec3 EulerAngles(const Quat& qf) {
  const DQuat q = NormalizeD(ToDouble(qf));
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  // Elements (row, column) of R = Ry * Rx * Rz that the decomposition needs:
  //   m12 = -sin(pitch), m02 = sin(yaw) cos(pitch), m22 = cos(yaw) cos(pitch),
  //   m10 = cos(pitch) sin(roll), m11 = cos(pitch) cos(roll).
  const double m00 = 1 - 2 * (y * y + z * z);
  const double m01 = 2 * (x * y - w * z);
  const double m02 = 2 * (x * z + w * y);
  const double m10 = 2 * (x * y + w * z);
  const double m11 = 1 - 2 * (x * x + z * z);
  const double m12 = 2 * (y * z - w * x);
  const double m22 = 1 - 2 * (x * x + y * y);
  const double sinPitch = -m12;
  // Never negative, so pitch stays within -90 to 90 degrees. Combined with atan2 it keeps
  // precision near the poles, where asin would lose it.
  const double cosPitch = std::hypot(m10, m11);
  double pitch, yaw, roll;
  if (cosPitch > 1e-9) {
    pitch = std::atan2(sinPitch, cosPitch);
    yaw = std::atan2(m02, m22);
    roll = std::atan2(m10, m11);
  } else {
    // Looking straight up or down: yaw and roll turn about the same axis; put it all in yaw.
    pitch = sinPitch > 0 ? 0.5 * 3.14159265358979323846 : -0.5 * 3.14159265358979323846;
    // At the poles only one angle can be recovered: yaw - roll when pitch is 90, yaw + roll when
    // it is -90. Pitch 90, yaw 30, roll 10 comes back as pitch 90, yaw 20, roll 0.
    yaw = std::atan2(sinPitch > 0 ? m01 : -m01, m00);
    roll = 0.0;
  }
  return WrapAngles360(Vec3(static_cast<float>(pitch * kRadToDegD),
                            static_cast<float>(yaw * kRadToDegD),
                            static_cast<float>(roll * kRadToDegD)));
}

Quat AngleAxis(float degrees, const Vec3& axis) {
  const DVec3 a(axis);
  const double len = glm::length(a);
  if (len < 1e-12) return Identity();
  return ToFloat(AxisRotationD(degrees, a / len));
}

void ToAngleAxis(const Quat& qf, float& degrees, Vec3& axis) {
  const DQuat q = NormalizeD(ToDouble(qf));
  const DVec3 v(q.x, q.y, q.z);
  const double s = glm::length(v);
  if (s < 1e-12) {
    degrees = 0.0f;
    axis = Vec3(1, 0, 0);
    return;
  }
  // Ranges from 0 to 360, not 180: w = -0.7071 with s = 0.7071 gives 2 * 135 = 270 degrees.
  degrees = static_cast<float>(2.0 * std::atan2(s, q.w) * kRadToDegD);
  axis = Vec3(v / s);
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
  const DVec3 a(from), b(to);
  const double la = glm::length(a), lb = glm::length(b);
  if (la < 1e-12 || lb < 1e-12) return Identity();
  const DVec3 u = a / la, v = b / lb;
  const double d = glm::dot(u, v);
  if (d < -1.0 + 1e-12) {
    // Opposite: half turn about an axis perpendicular to `from`; take the one nearest to Y, so
    // that a horizontal direction turns about the vertical and keeps its up.
    DVec3 perp = DVec3(0, 1, 0) - u * u.y;
    if (glm::length(perp) < 1e-6) perp = DVec3(1, 0, 0) - u * u.x;
    perp = glm::normalize(perp);
    return ToFloat(DQuat(0.0, perp.x, perp.y, perp.z));
  }
  const DVec3 c = glm::cross(u, v);
  // With an angle t between u and v, (1 + cos t, axis * sin t) is the half-angle quaternion times
  // 2 cos(t/2), so normalising is enough and no trigonometry is needed. That factor vanishes for
  // opposite vectors, which is why they are handled above.
  return ToFloat(NormalizeD(DQuat(1.0 + d, c.x, c.y, c.z)));
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  const DVec3 fw(forward);
  const double lf = glm::length(fw);
  if (lf < 1e-12) return Identity();
  const DVec3 f = fw / lf;
  // Up x forward gives the right axis: Y x Z = X, so the default directions yield the identity.
  // Swapping the operands would mirror the basis, which no quaternion can represent.
  DVec3 r = glm::cross(DVec3(up), f);
  const double lr = glm::length(r);
  if (lr < 1e-9) return FromToRotation(Vec3(0, 0, 1), forward);  // up is zero or parallel
  r /= lr;
  // Rebuilt from the other two axes, so the given up only has to lie roughly upwards. It is
  // already unit length because f and r are unit and perpendicular.
  const DVec3 u = glm::cross(f, r);
  // Columns are the images of +X, +Y, +Z.
  const glm::dmat3 m(r, u, f);
  return ToFloat(NormalizeD(glm::quat_cast(m)));
}

float Dot(const Quat& a, const Quat& b) {
  return glm::dot(a, b);
}

Quat Normalize(const Quat& q) {
  return ToFloat(NormalizeD(ToDouble(q)));
}

Quat Inverse(const Quat& q) {
  return glm::inverse(q);
}

float Angle(const Quat& a, const Quat& b) {
  const DQuat r = glm::conjugate(NormalizeD(ToDouble(a))) * NormalizeD(ToDouble(b));
  const double s = glm::length(DVec3(r.x, r.y, r.z));
  // q and -q are the same rotation, so the absolute w picks the shorter turn and the result stays
  // within 0 to 180.
  return static_cast<float>(2.0 * std::atan2(s, std::fabs(r.w)) * kRadToDegD);
}

Quat SlerpUnclamped(const Quat& af, const Quat& bf, float t) {
  const DQuat a = NormalizeD(ToDouble(af));
  DQuat b = NormalizeD(ToDouble(bf));
  double d = glm::dot(a, b);
  // Negating b keeps its rotation but makes the blend take the shorter way.
  if (d < 0.0) {
    b = -b;
    d = -d;
  }
  // Nearly equal rotations would divide by a sine close to zero, so they are blended linearly.
  if (d > 1.0 - 1e-12) return ToFloat(NormalizeD(a + (b - a) * static_cast<double>(t)));
  const double theta = std::acos(std::min(d, 1.0));
  const double s = std::sin(theta);
  // For rotations 90 degrees apart theta is 45 degrees, and t = 0.5 gives both weights 0.3827 /
  // 0.7071 = 0.541. A t outside 0 to 1 continues past the ends.
  const double wa = std::sin((1.0 - t) * theta) / s;
  const double wb = std::sin(t * theta) / s;
  return ToFloat(NormalizeD(a * wa + b * wb));
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
  return SlerpUnclamped(a, b, Clamp01(t));
}

// Follows the same path as Slerp but not at an even speed, in exchange for avoiding the
// trigonometry.
Quat Nlerp(const Quat& a, const Quat& bIn, float t) {
  t = Clamp01(t);
  const Quat b = glm::dot(a, bIn) < 0.0f ? -bIn : bIn;
  return Normalize(a * (1.0f - t) + b * t);
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // The step as a fraction of the whole turn: 30 of 90 degrees is t = 1/3. The cap prevents
  // overshooting, and the zero test above protects the division.
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

// ---------------------------------------------------------------------------------------------
// Matrices

Mat4 Trs(const Vec3& position, const Quat& rotation, const Vec3& scale) {
  const glm::mat3 r = glm::mat3_cast(Normalize(rotation));
  Mat4 m(1.0f);
  // Scaling whole columns applies scale before rotation, along the object's own axes. The
  // normalised rotation adds no scale of its own.
  m[0] = Vec4(r[0] * scale.x, 0.0f);
  m[1] = Vec4(r[1] * scale.y, 0.0f);
  m[2] = Vec4(r[2] * scale.z, 0.0f);
  m[3] = Vec4(position, 1.0f);
  return m;
}

Mat4 Inverse(const Mat4& m) {
  return glm::inverse(m);
}

Vec3 MultiplyPoint(const Mat4& m, const Vec3& p) {
  const Vec4 h = m * Vec4(p, 1.0f);
  // The divide matters for projection matrices; with an affine matrix h.w is 1 and
  // MultiplyPoint3x4 gives the same result without it.
  return Vec3(h) / h.w;
}

Vec3 MultiplyPoint3x4(const Mat4& m, const Vec3& p) {
  return Vec3(m * Vec4(p, 1.0f));
}

Vec3 MultiplyVector(const Mat4& m, const Vec3& v) {
  // The upper 3x3 part leaves out the translation, as directions have no position.
  return glm::mat3(m) * v;
}

Vec3 ExtractPosition(const Mat4& m) {
  return Vec3(m[3]);
}

Vec3 ExtractScale(const Mat4& m) {
  // Lengths carry no sign, so a scale of (-2, 1, 1) reads as (2, 1, 1).
  return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

Quat ExtractRotation(const Mat4& m) {
  const Vec3 s = ExtractScale(m);
  if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return Identity();
  // quat_cast expects unit columns, so the scale is divided out first; a zero scale has no
  // direction to recover and was turned away above.
  const glm::mat3 r{Vec3(m[0]) / s.x, Vec3(m[1]) / s.y, Vec3(m[2]) / s.z};
  return Normalize(glm::quat_cast(r));
}

// The projections below are written out rather than taken from GLM so that they do not depend on
// GLM's handedness and depth-range configuration macros. m[column][row].

Mat4 Perspective(float fovYDegrees, float aspect, float near, float far) {
  // Half the height of the near plane; the field of view is vertical. With 90 degrees and near
  // 0.1, top is 0.1.
  const float top = near * std::tan(fovYDegrees * kDeg2Rad * 0.5f);
  const float right = top * aspect;
  return Frustum(-right, right, -top, top, near, far);
}

Mat4 Frustum(float left, float right, float bottom, float top, float near, float far) {
  Mat4 m(0.0f);
  m[0][0] = 2.0f * near / (right - left);
  m[1][1] = 2.0f * near / (top - bottom);
  // Clip w is +z (the camera looks down +Z), so the off-centre terms change sign compared with a
  // camera looking down -Z.
  m[2][0] = -(right + left) / (right - left);
  m[2][1] = -(top + bottom) / (top - bottom);
  // Together with m[3][2] this maps near to -1 and far to 1 after the divide by w. For near 1 and
  // far 3 they are 2 and -3: z = 1 gives -1 / 1 and z = 3 gives 3 / 3.
  m[2][2] = (far + near) / (far - near);
  m[2][3] = 1.0f;
  m[3][2] = -2.0f * far * near / (far - near);
  return m;
}

Mat4 Orthographic(float left, float right, float bottom, float top, float near, float far) {
  Mat4 m(1.0f);
  m[0][0] = 2.0f / (right - left);
  m[1][1] = 2.0f / (top - bottom);
  // Depth is linear here, as w stays 1: near 1 and far 3 give z - 2, which runs from -1 to 1.
  m[2][2] = 2.0f / (far - near);
  m[3][0] = -(right + left) / (right - left);
  m[3][1] = -(top + bottom) / (top - bottom);
  m[3][2] = -(far + near) / (far - near);
  return m;
}

Mat4 Orthographic(float halfHeight, float aspect, float near, float far) {
  const float halfWidth = halfHeight * aspect;
  return Orthographic(-halfWidth, halfWidth, -halfHeight, halfHeight, near, far);
}

Mat4 ViewMatrix(const Vec3& position, const Quat& rotation) {
  // The transpose of a pure rotation is its inverse, so no general matrix inverse is needed; this
  // holds only because the rotation is normalised first.
  const glm::mat3 rt = glm::transpose(glm::mat3_cast(Normalize(rotation)));
  Mat4 m(rt);
  // Moves the camera's own position to the origin. The offset is rotated as well, because the
  // translation takes effect after the rotation.
  m[3] = Vec4(rt * -position, 1.0f);
  return m;
}

}  // namespace kelvaron::math
