#pragma once
// The hysteresis window on a filter's output: changes up to `inner` are ignored, changes beyond
// `outer` pass fully, and changes in between blend in proportionally. A window whose outer edge is
// not beyond its inner one is a plain threshold at `inner` (no division by zero).
#include <algorithm>

namespace kelvaron {

inline float HysteresisWeight(float change, float inner, float outer) {
  if (!(outer > inner)) return change > inner ? 1.0f : 0.0f;
  return std::clamp((change - inner) / (outer - inner), 0.0f, 1.0f);
}

}  // namespace kelvaron
