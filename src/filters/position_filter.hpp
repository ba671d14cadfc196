#pragma once
// A position smoothed per component by the speed-adaptive filter, then held by one hysteresis
// window on the distance from the last output (metres). Used by the avatar for its guide position.
// Users call Filter once per sample; the component has no hooks of its own.
#include "core/math.hpp"
#include "engine/component.hpp"
#include "filters/single_value_filter.hpp"
#include "filters/speed_adaptive_filter.hpp"

namespace kelvaron {

class PositionFilter : public Component {
 public:
  bool DoWindowFilterOnly = false;
  float InnerHysteresisWindowSizeM = SingleValueFilter::_innerHysteresisWindowSizeM;
  float OuterHysteresisWindowSizeM = SingleValueFilter::_outerHysteresisWindowSizeM;
  float MinCutoff = SingleValueFilter::_minCutoff;
  float BetaCutoffSlope = SingleValueFilter::_betaCutoffSlope;
  float DerivateCutoffFrequency = SingleValueFilter::_derivateCutoffFrequency;

  PositionFilter() { ReinitalizeFilter(); }

  Vec3 Filter(const Vec3& value);
  Vec3 LastValue() const { return _lastValue; }
  void ReinitalizeFilter();
  void UpdateFilterParameters(SpeedAdaptiveFilter& filter) const;
  // For tests: the same clock for the three inner filters.
  void SetClock(const SpeedAdaptiveFilter::Clock& clock);

 private:
  static SpeedAdaptiveFilter Default();
  float _sensorFrequency = SingleValueFilter::_initialSensorFrequency;
  SpeedAdaptiveFilter _xFilter = Default(), _yFilter = Default(), _zFilter = Default();
  Vec3 _lastValue{0.0f};
};

}  // namespace kelvaron
