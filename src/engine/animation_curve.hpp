#pragma once
// A curve of keyframes: time, value and the slopes on either side of each key. Between two keys
// the value follows the cubic Hermite segment their values and slopes define; before the first key
// and after the last one it holds the end value. A curve without keys is 0 everywhere; one key
// gives its value everywhere. Keys stay sorted by time; a key at the time of an existing one
// replaces it.
//
// In scene data a curve is a list of keys, each [time, value] (slopes 0) or
// [time, value, inSlope, outSlope], or {"keys": [...]}.
#include <string>
#include <vector>

#include "engine/reflection.hpp"

namespace kelvaron {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope arriving at the key
  float outTangent = 0;  // slope leaving it
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // From (t0, v0) to (t1, v1) at constant slope, and an ease-in-out (zero slopes at both ends).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

  float Evaluate(float time) const;
  // Returns the key's index once sorted in.
  int AddKey(const Keyframe& key);
  const std::vector<Keyframe>& Keys() const { return _keys; }
  int Length() const { return static_cast<int>(_keys.size()); }

 private:
  std::vector<Keyframe> _keys;
};

template <>
struct SettingConverter<AnimationCurve> {
  static bool Read(const SettingValue& v, AnimationCurve& out, SettingContext&, std::string& err);
  static SettingValue Write(const AnimationCurve& value);
};

}  // namespace kelvaron
