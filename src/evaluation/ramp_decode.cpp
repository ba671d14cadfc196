/*
 * Inverts the Turbo colour ramp by exhaustive search over a table sampled once, on the first call.
 */
#include "evaluation/ramp_decode.hpp"

#include <limits>
#include <vector>

#include "shared/color_ramp_generator.hpp"

namespace kelvaron::evaluation {

std::optional<float> DecodeTurboRamp(const std::array<int, 3>& rgb, float tolerance) {
  static const std::vector<Color> ramp = [] {
    std::vector<Color> r;
    for (int i = 0; i <= 1000; ++i) r.push_back(ColorRampGenerator::Turbo(i / 1000.0f));
    return r;
  }();
  float best = std::numeric_limits<float>::infinity();
  int bestIndex = 0;
  for (int i = 0; i <= 1000; ++i) {
    const float dr = ramp[i].r * 255 - rgb[0], dg = ramp[i].g * 255 - rgb[1], db = ramp[i].b * 255 - rgb[2];
    const float d = dr * dr + dg * dg + db * db;
    // Strict comparison, so equal distances keep the lower ramp position.
    if (d < best) best = d, bestIndex = i;
  }
  // Limits the summed square, 300 at tolerance 10, so one channel alone may be 17 levels off.
  if (best > 3 * tolerance * tolerance) return std::nullopt;
  return bestIndex / 1000.0f;
}

}  // namespace kelvaron::evaluation
