#pragma once
// ColorRampGenerator: the Turbo colour map by polynomial, the ramp with which the depth effects and
// the point clouds colour distances on screen (x = 0 near ... 1 far, reversed against the
// polynomial's own direction). Inputs are clamped to 0..1; NaN counts as 0.
//
// Not to be confused with depth/depth_color_ramp.hpp, the piecewise ramp (black for no depth) of the
// program's depth dumps and other pictures of depth images written to files.
#include "core/math.hpp"

namespace kelvaron {

class ColorRampGenerator {
 public:
  static inline const Vec4 _turboRedVec4{0.13572139f, 4.6153927f, -42.660324f, 132.13109f};
  static inline const Vec4 _turboGreenVec4{0.09140261f, 2.1941884f, 4.8429666f, -14.185034f};
  static inline const Vec4 _turboBlueVec4{0.1066733f, 12.641946f, -60.582047f, 110.36277f};
  static inline const Vec2 _turboRedVec2{-152.9424f, 59.28638f};
  static inline const Vec2 _turboGreenVec2{4.2772985f, 2.829566f};
  static inline const Vec2 _turboBlueVec2{-89.90311f, 27.34825f};

  // x clamped to 0..1; red = (1, x, x², x³) · redVec4 + (x⁴, x⁵) · redVec2, green and blue alike,
  // alpha 1. The channels themselves are not clamped.
  static Color GetPolynomialColor(float x, Vec4 redVec4, Vec4 greenVec4, Vec4 blueVec4,
                                  Vec2 redVec2, Vec2 greenVec2, Vec2 blueVec2);
  static Color Turbo(float x);
  // Turbo as bytes, channels clamped to 0..255 (for vertex colours).
  static void TurboBytes(float x, unsigned char rgb[3]);
};

}  // namespace kelvaron
