/*
 * Smooths a value by mixing each finite sample with the previous output.
 */
#include "filters/low_pass_filter.hpp"

#include <cmath>

namespace kelvaron {

LowPassFilter::LowPassFilter(float weight, float initialValue)
    : _outputSmoothed(initialValue), _weight(weight), _inputData(initialValue) {}

float LowPassFilter::UpdateFilterValue(float val) {
  if (!std::isfinite(val)) return _outputSmoothed;
  if (_isInitialized) {
    // With weight 0.25, output 10 and sample 20 this gives 5 + 7.5 = 12.5; weight 1 would follow
    // the input exactly.
    _outputSmoothed = _weight * val + (1.0f - _weight) * _outputSmoothed;
  } else {
    _outputSmoothed = val;
    _isInitialized = true;
  }
  _inputData = val;
  return _outputSmoothed;
}

float LowPassFilter::UpdateFilterValue(float val, float weight) {
  _weight = weight;
  return UpdateFilterValue(val);
}

}  // namespace kelvaron
