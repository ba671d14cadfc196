/*
 * Smooths a position in two stages: one speed-adaptive filter per axis, then a window that decides
 * how much of the result replaces the last output. The window's weight comes from the raw sample,
 * not the smoothed one.
 */
#include "filters/position_filter.hpp"

#include "core/math_ops.hpp"
#include "engine/reflection.hpp"
#include "filters/hysteresis_window.hpp"

namespace kelvaron {

// Gives the three members a starting filter; the constructor then replaces them through
// ReinitalizeFilter.
SpeedAdaptiveFilter PositionFilter::Default() {
  return SpeedAdaptiveFilter(SingleValueFilter::_initialSensorFrequency,
                             SingleValueFilter::_minCutoff, SingleValueFilter::_betaCutoffSlope,
                             SingleValueFilter::_derivateCutoffFrequency);
}

// The last output is left alone, so the window goes on measuring from it.
void PositionFilter::ReinitalizeFilter() {
  for (SpeedAdaptiveFilter* f : {&_xFilter, &_yFilter, &_zFilter})
    *f = SpeedAdaptiveFilter(_sensorFrequency, MinCutoff, BetaCutoffSlope,
                             DerivateCutoffFrequency);
}

void PositionFilter::UpdateFilterParameters(SpeedAdaptiveFilter& filter) const {
  filter.SetMinimumCutoff(MinCutoff);
  filter.SetBeta(BetaCutoffSlope);
  filter.SetDerivateCutoff(DerivateCutoffFrequency);
}

void PositionFilter::SetClock(const SpeedAdaptiveFilter::Clock& clock) {
  for (SpeedAdaptiveFilter* f : {&_xFilter, &_yFilter, &_zFilter}) f->SetClock(clock);
}

Vec3 PositionFilter::Filter(const Vec3& value) {
  // Settings are copied in on each call, so edits to the public fields take effect at the next
  // sample.
  for (SpeedAdaptiveFilter* f : {&_xFilter, &_yFilter, &_zFilter}) UpdateFilterParameters(*f);
  const float h = HysteresisWeight(glm::length(_lastValue - value), InnerHysteresisWindowSizeM,
                                   OuterHysteresisWindowSizeM);
  Vec3 filtered = value;
  if (!DoWindowFilterOnly)
    filtered = Vec3(_xFilter.Filter(value.x), _yFilter.Filter(value.y), _zFilter.Filter(value.z));
  // With a window from 0.01 to 0.03, a change of 0.02 gives h = 0.5 and the output moves halfway.
  // At h = 0 it holds, though the axis filters have still taken the sample.
  _lastValue = h * filtered + (1.0f - h) * _lastValue;
  return _lastValue;
}

KELVARON_REGISTER_CLASS(PositionFilter, [](auto& c) {
  c.Field("DoWindowFilterOnly", &PositionFilter::DoWindowFilterOnly);
  c.Field("InnerHysteresisWindowSizeM", &PositionFilter::InnerHysteresisWindowSizeM);
  c.Field("OuterHysteresisWindowSizeM", &PositionFilter::OuterHysteresisWindowSizeM);
  c.Field("MinCutoff", &PositionFilter::MinCutoff);
  c.Field("BetaCutoffSlope", &PositionFilter::BetaCutoffSlope);
  c.Field("DerivateCutoffFrequency", &PositionFilter::DerivateCutoffFrequency);
})

}  // namespace kelvaron
