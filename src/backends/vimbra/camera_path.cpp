/*
 * Interpolates a camera pose at any time from a list of timed keyframes. The constructor aligns
 * the signs of the rotations and computes one control rotation per key, so Evaluate only has to
 * find the segment and blend. Neighbour supplies the keys beyond either end, for tangents and
 * controls alike, and this is what makes a looping path run smoothly through its seam. The keys
 * must be sorted by time, because Evaluate searches them by bisection.
 */
#include "backends/vimbra/camera_path.hpp"

#include <algorithm>
#include <cmath>

#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

// Logarithm and exponential of unit quaternions (pure quaternions in between).
Quat Log(const Quat& q) {
  // Rounding can push w slightly past 1, where acos would return NaN.
  const float w = std::clamp(q.w, -1.0f, 1.0f);
  const float angle = std::acos(w);
  const float s = std::sin(angle);
  const Vec3 v(q.x, q.y, q.z);
  // The result's length is half the rotation angle: a quarter turn gives 0.785. Near zero, angle /
  // s tends to 1, so v itself serves and the division by zero is avoided.
  const Vec3 out = s > 1e-6f ? v * (angle / s) : v;
  return Quat(0.0f, out.x, out.y, out.z);
}

Quat Exp(const Quat& q) {
  const Vec3 v(q.x, q.y, q.z);
  const float angle = glm::length(v);
  // For tiny angles sin(angle) / angle is practically 1, so the first-order form is used and
  // normalised.
  if (angle < 1e-6f) return math::Normalize(Quat(1.0f, v.x, v.y, v.z));
  const Vec3 axis = v * (std::sin(angle) / angle);
  return Quat(std::cos(angle), axis.x, axis.y, axis.z);
}

Quat Add(const Quat& a, const Quat& b) {
  return Quat(a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z);
}
Quat Scale(const Quat& a, float s) {
  return Quat(a.w * s, a.x * s, a.y * s, a.z * s);
}

}  // namespace

// A single key cannot loop: Neighbour needs a second key to step to.
CameraPath::CameraPath(std::vector<CameraKeyframe> keys, bool loop)
    : _keys(std::move(keys)), _loop(loop && _keys.size() > 1) {
  // Keep neighbouring rotations on the same hemisphere so that interpolation takes the short way.
  for (std::size_t i = 1; i < _keys.size(); ++i) {
    // q and -q are the same rotation. Going forwards compares each key with a predecessor already
    // flipped. Keys() returns the flipped signs.
    if (math::Dot(_keys[i - 1].pose.rotation, _keys[i].pose.rotation) < 0.0f)
      _keys[i].pose.rotation = Scale(_keys[i].pose.rotation, -1.0f);
  }
  const int n = static_cast<int>(_keys.size());
  _squadControls.resize(_keys.size());
  for (int i = 0; i < n; ++i) {
    const Quat q = _keys[std::size_t(i)].pose.rotation;
    Quat prev = Neighbour(i - 1).pose.rotation;
    Quat next = Neighbour(i + 1).pose.rotation;
    // Still needed across a loop's seam, where the wrapped neighbour was never compared with this
    // key.
    if (math::Dot(q, prev) < 0) prev = Scale(prev, -1.0f);
    if (math::Dot(q, next) < 0) next = Scale(next, -1.0f);
    const Quat inv = math::Inverse(q);
    const Quat sum = Add(Log(inv * next), Log(inv * prev));
    // With an even turn through the key the two logarithms cancel and the control equals the key's
    // rotation; uneven turns bend it away.
    _squadControls[std::size_t(i)] = math::Normalize(q * Exp(Scale(sum, -0.25f)));
  }
}

CameraKeyframe CameraPath::Neighbour(int i) const {
  const int n = static_cast<int>(_keys.size());
  if (i >= 0 && i < n) return _keys[std::size_t(i)];
  // Past an open end the end key stands in for its missing neighbour, so the tangent there is
  // one-sided.
  if (!_loop) return _keys[std::size_t(std::clamp(i, 0, n - 1))];
  // The last keyframe closes the loop onto the first, so the period skips one of the two.
  const double period = _keys.back().time - _keys.front().time;
  // With looping keys at times 0, 1, 2 and 3, i = -1 gives key 2 at time -1 and i = 4 gives key 1
  // at time 4.
  CameraKeyframe k = i < 0 ? _keys[std::size_t(n - 2)] : _keys[1];
  k.time += i < 0 ? -period : period;
  return k;
}

Vec3 CameraPath::Tangent(int i) const {
  const CameraKeyframe a = Neighbour(i - 1), b = Neighbour(i + 1);
  const double dt = b.time - a.time;
  // Keys that share one time have no defined speed; zero avoids the division.
  if (dt <= 0.0) return Vec3(0.0f);
  return (b.pose.position - a.pose.position) / float(dt);
}

Pose CameraPath::Evaluate(double time) const {
  if (_keys.empty()) return Pose{};
  if (_keys.size() == 1) return _keys.front().pose;
  const double t0 = _keys.front().time, t1 = _keys.back().time;
  if (_loop) {
    const double period = t1 - t0;
    // fmod keeps the sign of its argument, so the period is added and the remainder taken again:
    // with a period of 3, -1 becomes 2.
    time = t0 + std::fmod(std::fmod(time - t0, period) + period, period);
  }
  if (time <= t0) return _keys.front().pose;
  if (time >= t1) return _keys.back().pose;

  const auto after = std::upper_bound(_keys.begin(), _keys.end(), time,
                                      [](double t, const CameraKeyframe& k) { return t < k.time; });
  // Time now lies strictly between the first and last key, so i + 1 is a valid index. The search
  // puts b later than time, so h is above zero even where keys share a time.
  const int i = static_cast<int>(after - _keys.begin()) - 1;
  const CameraKeyframe& a = _keys[std::size_t(i)];
  const CameraKeyframe& b = _keys[std::size_t(i + 1)];
  const float h = float(b.time - a.time);
  const float s = float((time - a.time) / (b.time - a.time));

  // Cubic Hermite basis.
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  Pose pose;
  // Tangents are per unit of time while the basis runs over s from 0 to 1, hence the factor h. At
  // s = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125.
  pose.position = a.pose.position * h00 + Tangent(i) * (h10 * h) + b.pose.position * h01 +
                  Tangent(i + 1) * (h11 * h);

  // Squad: slerp between the keys, bent towards the control rotations in the middle.
  const Quat outer = math::SlerpUnclamped(a.pose.rotation, b.pose.rotation, s);
  const Quat inner =
      math::SlerpUnclamped(_squadControls[std::size_t(i)], _squadControls[std::size_t(i + 1)], s);
  // The weight 2s(1 - s) is 0 at both keys, so the path passes exactly through their rotations,
  // and reaches 0.5 midway.
  pose.rotation = math::Normalize(math::SlerpUnclamped(outer, inner, 2.0f * s * (1.0f - s)));
  return pose;
}

}  // namespace kelvaron::vimbra
