/*
 * Filter copies the public settings into the inner filter, weighs the sample's distance from the
 * last output, smooths the sample and blends it into that output. Because the settings are copied
 * on every call, a changed cut-off or slope takes effect at the next sample without a
 * reinitialisation.
 */
#include "filters/single_value_filter.hpp"

#include <cmath>

#include "engine/reflection.hpp"
#include "filters/hysteresis_window.hpp"

namespace kelvaron {

void SingleValueFilter::ReinitalizeFilter() {
  // The replacement starts on the steady clock, so a clock given through SetClock must be set
  // again afterwards.
  _xFilter = SpeedAdaptiveFilter(_sensorFrequency, MinCutoff, BetaCutoffSlope,
                                 DerivateCutoffFrequency);
}

void SingleValueFilter::UpdateFilterParameters(SpeedAdaptiveFilter& filter) const {
  filter.SetMinimumCutoff(MinCutoff);
  filter.SetBeta(BetaCutoffSlope);
  filter.SetDerivateCutoff(DerivateCutoffFrequency);
}

float SingleValueFilter::Filter(float value) {
  UpdateFilterParameters(_xFilter);
  // Measured on the raw sample, so it must come before value is overwritten by the filtered one.
  const float h = HysteresisWeight(std::fabs(_lastValue - value), InnerHysteresisWindowSizeM,
                                   OuterHysteresisWindowSizeM);
  if (!DoWindowFilterOnly) value = _xFilter.Filter(value);
  // With h = 0.25, a last output of 1 and a filtered value of 2, the result is 1.25.
  _lastValue = h * value + (1.0f - h) * _lastValue;
  return _lastValue;
}

KELVARON_REGISTER_CLASS(SingleValueFilter, [](auto& c) {
  c.Field("DoWindowFilterOnly", &SingleValueFilter::DoWindowFilterOnly);
  c.Field("InnerHysteresisWindowSizeM", &SingleValueFilter::InnerHysteresisWindowSizeM);
  c.Field("OuterHysteresisWindowSizeM", &SingleValueFilter::OuterHysteresisWindowSizeM);
  c.Field("MinCutoff", &SingleValueFilter::MinCutoff);
  c.Field("BetaCutoffSlope", &SingleValueFilter::BetaCutoffSlope);
  c.Field("DerivateCutoffFrequency", &SingleValueFilter::DerivateCutoffFrequency);
})

}  // namespace kelvaron
