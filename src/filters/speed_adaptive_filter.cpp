/*
 * Filter runs two low-pass stages in a fixed order: it measures the sample rate, smooths the
 * signal's speed, derives a cut-off from that speed and smooths the value with it. The rate must
 * be updated first, since both the speed and the weights depend on it.
 */
#include "filters/speed_adaptive_filter.hpp"

#include <chrono>
#include <cmath>

namespace kelvaron {

double SpeedAdaptiveFilter::SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The weights are computed in the initialiser list, so _sensorFrequency must stay declared before
// the two low-pass members.
SpeedAdaptiveFilter::SpeedAdaptiveFilter(float frequency, float mincutoff, float beta,
                                         float dcutoff)
    : _sensorFrequency(frequency),
      _minCutoff(mincutoff),
      _betaCutoffSlope(beta),
      _derivateCutoffFrequency(dcutoff),
      _xFilter(GetWeight(mincutoff), 0.0f),
      _dxFilter(GetWeight(dcutoff), 0.0f),
      _clock(&SteadySeconds) {}

float SpeedAdaptiveFilter::GetWeight(float cutoff) const {
  // At 60 Hz and a cut-off of 7, te is 0.0167 and tau 0.0227, giving a weight of about 0.42.
  const float te = 1.0f / _sensorFrequency;
  const float tau = 1.0f / (6.2831855f * cutoff);
  return 1.0f / (1.0f + tau / te);
}

void SpeedAdaptiveFilter::UpdateSensorFrequency() {
  const double now = _clock ? _clock() : SteadySeconds();
  if (_hasPrevTime) {
    const double elapsed = now - _prevTime;
    if (elapsed > 0.0 && std::isfinite(elapsed)) _sensorFrequency = static_cast<float>(1.0 / elapsed);
  }
  // Stored even when the interval was rejected, so after a backward jump the next interval starts
  // from the new reading.
  _prevTime = now;
  _hasPrevTime = true;
}

float SpeedAdaptiveFilter::Filter(float value) {
  UpdateSensorFrequency();
  const float dx =
      _xFilter.GetIsInitialized() ? (value - _xFilter.GetRawInput()) * _sensorFrequency : 0.0f;
  const float edx = _dxFilter.UpdateFilterValue(dx, GetWeight(_derivateCutoffFrequency));
  // With a minimum of 7, a slope of 0.5 and a speed of -2, the cut-off is 8.
  const float cutoff = _minCutoff + std::fabs(edx) * _betaCutoffSlope;
  _lastValue = _xFilter.UpdateFilterValue(value, GetWeight(cutoff));
  return _lastValue;
}

}  // namespace kelvaron
