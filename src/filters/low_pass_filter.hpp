#pragma once
// Exponential smoothing of one float. Non-finite samples are dropped: the output and the raw input
// stay as they were (a weight passed with them is still stored).
namespace kelvaron {

class LowPassFilter {
 public:
  // Output and raw input start at `initialValue`; the first accepted sample becomes the output.
  LowPassFilter(float weight, float initialValue);

  float UpdateFilterValue(float val);
  float UpdateFilterValue(float val, float weight);
  void SetWeight(float weight) { _weight = weight; }
  float GetRawInput() const { return _inputData; }
  bool GetIsInitialized() const { return _isInitialized; }

 private:
  float _outputSmoothed;
  float _weight;
  float _inputData;
  bool _isInitialized = false;
};

}  // namespace kelvaron
