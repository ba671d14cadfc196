#pragma once
// A rotation smoothed per quaternion component by the speed-adaptive filter, held by a hysteresis
// window on the angle to the last output (degrees), and blended in by spherical interpolation. A
// sample on the other hemisphere from the inner filters' state is flipped first, so q and -q (the
// same rotation) never swing the output. The output is always a unit quaternion: the component
// filters do not keep unit length, so the result is normalised. Users call Filter once per sample;
// the component has no hooks of its own.
#include "core/math.hpp"
#include "engine/component.hpp"
#include "filters/single_value_filter.hpp"
#include "filters/speed_adaptive_filter.hpp"

namespace kelvaron {

class QuaternionFilter : public Component {
 public:
  static constexpr float _innerHysteresisDegrees = 0.5f;
  static constexpr float _outerHysteresisDegrees = 1.0f;

  bool DoWindowFilterOnly = false;
  float InnerHysteresisDegrees = _innerHysteresisDegrees;
  float OuterHysteresisDegrees = _outerHysteresisDegrees;
  float MinCutoff = SingleValueFilter::_minCutoff;
  float BetaCutoffSlope = SingleValueFilter::_betaCutoffSlope;
  float DerivateCutoffFrequency = SingleValueFilter::_derivateCutoffFrequency;

  QuaternionFilter() { ReinitalizeFilter(); }

  Quat Filter(const Quat& value);
  // (0, 0, 0, 0) until the first sample.
  Quat LastValue() const { return _lastValue; }
  void ReinitalizeFilter();
  void UpdateFilterParameters(SpeedAdaptiveFilter& filter) const;
  void SetClock(const SpeedAdaptiveFilter::Clock& clock);

 private:
  static SpeedAdaptiveFilter Default();
  float _sensorFrequency = SingleValueFilter::_initialSensorFrequency;
  SpeedAdaptiveFilter _xFilter = Default(), _yFilter = Default(), _zFilter = Default(),
                      _wFilter = Default();
  Quat _lastValue{0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace kelvaron
