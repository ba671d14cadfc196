#pragma once
// A float smoothed by the speed-adaptive filter, then held by a hysteresis window (settings below).
// Users call Filter once per sample; the component has no hooks of its own.
#include "engine/component.hpp"
#include "filters/speed_adaptive_filter.hpp"

namespace kelvaron {

class SingleValueFilter : public Component {
 public:
  static constexpr float _initialSensorFrequency = 60.0f;
  static constexpr float _innerHysteresisWindowSizeM = 0.003f;
  static constexpr float _outerHysteresisWindowSizeM = 0.015f;
  static constexpr float _minCutoff = 7.0f;
  static constexpr float _betaCutoffSlope = 0.5f;
  static constexpr float _derivateCutoffFrequency = 1.0f;

  bool DoWindowFilterOnly = false;
  float InnerHysteresisWindowSizeM = _innerHysteresisWindowSizeM;
  float OuterHysteresisWindowSizeM = _outerHysteresisWindowSizeM;
  float MinCutoff = _minCutoff;
  float BetaCutoffSlope = _betaCutoffSlope;
  float DerivateCutoffFrequency = _derivateCutoffFrequency;

  SingleValueFilter() { ReinitalizeFilter(); }

  float Filter(float value);
  float LastValue() const { return _lastValue; }
  // Fresh inner filter from the current settings; the last output stays.
  void ReinitalizeFilter();
  void UpdateFilterParameters(SpeedAdaptiveFilter& filter) const;
  // For tests: the inner filter's clock.
  void SetClock(const SpeedAdaptiveFilter::Clock& clock) { _xFilter.SetClock(clock); }

 private:
  float _sensorFrequency = _initialSensorFrequency;
  SpeedAdaptiveFilter _xFilter{_initialSensorFrequency, _minCutoff, _betaCutoffSlope,
                               _derivateCutoffFrequency};
  float _lastValue = 0.0f;
};

}  // namespace kelvaron
