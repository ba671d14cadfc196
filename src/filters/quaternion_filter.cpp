/*
 * Smooths a rotation by filtering its four components separately, then holding or blending the
 * result by the angle from the last output. Since a quaternion and its negative are the same
 * rotation, the sample's sign is matched to the filters before they see it. The output is
 * normalised at the end, because separate filtering does not keep unit length.
 */
#include "filters/quaternion_filter.hpp"

#include <algorithm>
#include <cmath>

#include "core/math_ops.hpp"
#include "engine/reflection.hpp"
#include "filters/hysteresis_window.hpp"

namespace kelvaron {
namespace {

Vec4 AsVec4(const Quat& q) {
  return Vec4(q.x, q.y, q.z, q.w);
}

Quat AsQuat(const Vec4& v) {
  // The quaternion constructor takes w first, while the vector form keeps it last.
  return Quat(v.w, v.x, v.y, v.z);
}

// Vectors of length 0.00001 or less normalise to zero.
Vec4 NormalizedOrZero(const Vec4& v) {
  const float length = glm::length(v);
  return length > 0.00001f ? v / length : Vec4(0.0f);
}

}  // namespace

SpeedAdaptiveFilter QuaternionFilter::Default() {
  return SpeedAdaptiveFilter(SingleValueFilter::_initialSensorFrequency,
                             SingleValueFilter::_minCutoff, SingleValueFilter::_betaCutoffSlope,
                             SingleValueFilter::_derivateCutoffFrequency);
}

void QuaternionFilter::ReinitalizeFilter() {
  for (SpeedAdaptiveFilter* f : {&_xFilter, &_yFilter, &_zFilter, &_wFilter})
    *f = SpeedAdaptiveFilter(_sensorFrequency, MinCutoff, BetaCutoffSlope,
                             DerivateCutoffFrequency);
}

void QuaternionFilter::UpdateFilterParameters(SpeedAdaptiveFilter& filter) const {
  filter.SetMinimumCutoff(MinCutoff);
  filter.SetBeta(BetaCutoffSlope);
  filter.SetDerivateCutoff(DerivateCutoffFrequency);
}

void QuaternionFilter::SetClock(const SpeedAdaptiveFilter::Clock& clock) {
  for (SpeedAdaptiveFilter* f : {&_xFilter, &_yFilter, &_zFilter, &_wFilter}) f->SetClock(clock);
}

Quat QuaternionFilter::Filter(const Quat& value) {
  for (SpeedAdaptiveFilter* f : {&_xFilter, &_yFilter, &_zFilter, &_wFilter})
    UpdateFilterParameters(*f);

  const Vec4 prev = NormalizedOrZero(
      Vec4(_xFilter.LastValue(), _yFilter.LastValue(), _zFilter.LastValue(), _wFilter.LastValue()));
  const Vec4 cur = NormalizedOrZero(AsVec4(value));
  const Vec4 diff = prev - cur;
  // For unit vectors the squared distance is 2 - 2 * dot, so above 2 means opposite signs: (0, 0,
  // 0, 1) against (0, 0, 0, -1) gives 4 and is flipped. Without this the components would be
  // smoothed through zero.
  const Vec4 q = glm::dot(diff, diff) > 2.0f ? -cur : AsVec4(value);

  const float d = std::min(std::fabs(glm::dot(q, AsVec4(_lastValue))), 1.0f);
  // The half angle is doubled and turned into degrees: d = 0.5 gives 120. The cap at 1 above keeps
  // acos in its domain, and angles under about 0.16 degrees count as none.
  const float angle = d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * 57.29578f;
  const float h =
      HysteresisWeight(std::fabs(angle), InnerHysteresisDegrees, OuterHysteresisDegrees);

  Vec4 filtered = q;
  // The filters run before h is looked at, so they keep following the input while the output is
  // held.
  if (!DoWindowFilterOnly)
    filtered = Vec4(_xFilter.Filter(q.x), _yFilter.Filter(q.y), _zFilter.Filter(q.z),
                    _wFilter.Filter(q.w));

  const Vec4 last = AsVec4(_lastValue);
  Vec4 blended;
  if (h >= 1.0f || glm::dot(last, last) < 1e-12f) {
    blended = filtered;  // the first sample, or a change beyond the window, passes fully
  } else if (h <= 0.0f) {
    blended = last;
  } else {
    // Slerp turns by the fraction h of the way: 0.5 stops halfway between the last output and the
    // filtered rotation.
    blended = AsVec4(math::Slerp(math::Normalize(_lastValue),
                                 math::Normalize(AsQuat(filtered)), h));
  }
  const Vec4 unit = NormalizedOrZero(blended);
  // A degenerate input (all components zero) keeps the last rotation.
  if (unit != Vec4(0.0f)) _lastValue = AsQuat(unit);
  return _lastValue;
}

KELVARON_REGISTER_CLASS(QuaternionFilter, [](auto& c) {
  c.Field("DoWindowFilterOnly", &QuaternionFilter::DoWindowFilterOnly);
  c.Field("InnerHysteresisDegrees", &QuaternionFilter::InnerHysteresisDegrees);
  c.Field("OuterHysteresisDegrees", &QuaternionFilter::OuterHysteresisDegrees);
  c.Field("MinCutoff", &QuaternionFilter::MinCutoff);
  c.Field("BetaCutoffSlope", &QuaternionFilter::BetaCutoffSlope);
  c.Field("DerivateCutoffFrequency", &QuaternionFilter::DerivateCutoffFrequency);
})

}  // namespace kelvaron
