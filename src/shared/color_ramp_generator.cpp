/*
 * Evaluates a fifth-degree polynomial per colour channel; the Turbo entry clamps and reverses its
 * input first, and the byte variant quantises what Turbo returns.
 */
#include "shared/color_ramp_generator.hpp"

#include <algorithm>
#include <cmath>

namespace kelvaron {

Color ColorRampGenerator::GetPolynomialColor(float x, Vec4 redVec4, Vec4 greenVec4,
                                             Vec4 blueVec4, Vec2 redVec2, Vec2 greenVec2,
                                             Vec2 blueVec2) {
  x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
  const float x2 = x * x;
  const Vec4 p(1.0f, x, x2, x2 * x);
  // Completes p with x⁴ and x⁵, so that the two dot products together sum all six terms.
  const Vec2 q(x2 * x2, x2 * x2 * x);
  return Color(glm::dot(p, redVec4) + glm::dot(q, redVec2),
               glm::dot(p, greenVec4) + glm::dot(q, greenVec2),
               glm::dot(p, blueVec4) + glm::dot(q, blueVec2), 1.0f);
}

Color ColorRampGenerator::Turbo(float x) {
  // Clamped before the reversal, so that values outside 0..1 (and NaN) stay at the ends.
  x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
  return GetPolynomialColor(1.0f - x, _turboRedVec4, _turboGreenVec4, _turboBlueVec4,
                            _turboRedVec2, _turboGreenVec2, _turboBlueVec2);
}

void ColorRampGenerator::TurboBytes(float x, unsigned char rgb[3]) {
  const Color c = Turbo(x);
  const float channels[3] = {c.r, c.g, c.b};
  // The polynomial can leave 0..1: at x = 0 blue is about -0.026, which the clamp makes 0 before
  // the cast. Adding 0.5 makes the truncating cast round to nearest, so red 0.566 becomes 144.
  for (int i = 0; i < 3; ++i)
    rgb[i] = static_cast<unsigned char>(std::clamp(channels[i], 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace kelvaron
