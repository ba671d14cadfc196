#pragma once
// The speed-adaptive low-pass filter of one float: its cut-off frequency rises with the filtered
// speed of the signal, so slow movements are smoothed strongly and fast ones follow with little lag.
//
// The sample rate is measured between calls on a steady clock (never the wall clock, which can jump
// backwards or by hours). An interval that is not positive (two calls within the clock's
// resolution, or a test clock that stands still or goes back) keeps the previous rate, so the
// weights stay within 0..1 and the filter never freezes. The first call uses the initial rate.
#include <functional>

#include "filters/low_pass_filter.hpp"

namespace kelvaron {

class SpeedAdaptiveFilter {
 public:
  // Seconds on a monotonic clock; tests replace it.
  using Clock = std::function<double()>;
  static double SteadySeconds();

  SpeedAdaptiveFilter(float frequency, float mincutoff, float beta, float dcutoff);

  float Filter(float value);
  float LastValue() const { return _lastValue; }
  // Weight of a new sample for a cut-off frequency (Hz) at the current sample rate.
  float GetWeight(float cutoff) const;
  void SetFrequency(float value) { _sensorFrequency = value; }
  void SetMinimumCutoff(float value) { _minCutoff = value; }
  void SetBeta(float value) { _betaCutoffSlope = value; }
  void SetDerivateCutoff(float value) { _derivateCutoffFrequency = value; }
  void UpdateSensorFrequency();

  float SensorFrequency() const { return _sensorFrequency; }
  void SetClock(Clock clock) { _clock = std::move(clock); }

 private:
  float _lastValue = 0.0f;
  float _sensorFrequency;
  float _minCutoff;
  float _betaCutoffSlope;
  float _derivateCutoffFrequency;
  LowPassFilter _xFilter;
  LowPassFilter _dxFilter;
  bool _hasPrevTime = false;
  double _prevTime = 0.0;
  Clock _clock;
};

}  // namespace kelvaron
