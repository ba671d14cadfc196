#pragma once
// Float to int toward zero, as a cast does, but defined for every input: NaN gives 0 and values
// beyond the int range saturate (the depth conversions meet both: 0 / 0 before the first image,
// points far behind the camera).
#include <cmath>
#include <limits>

namespace kelvaron {

inline int TruncateToInt(float v) {
  if (std::isnan(v)) return 0;
  constexpr float kMax = 2147483520.0f;  // the largest float below 2^31
  if (v >= kMax) return std::numeric_limits<int>::max();
  if (v <= -kMax) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace kelvaron
