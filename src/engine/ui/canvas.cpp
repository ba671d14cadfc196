/*
 * Works out how many pixels one canvas unit covers, either as a fixed factor or from the screen's
 * size against the reference resolution.
 */
#include "engine/ui/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/reflection.hpp"

namespace kelvaron {

float Canvas::PixelScale(Vec2 screen) const {
  if (ReferenceResolution.x <= 0 || ReferenceResolution.y <= 0)
    return ScaleFactor > 0 ? ScaleFactor : 1.0f;
  // Blend in log space, so that halfway between a doubled width and a halved height is 1.
  const float screenShort = std::max(1.0f, std::min(screen.x, screen.y));
  const float screenLong = std::max(1.0f, std::max(screen.x, screen.y));
  const float w = std::log2(screenShort / std::min(ReferenceResolution.x, ReferenceResolution.y));
  const float h = std::log2(screenLong / std::max(ReferenceResolution.x, ReferenceResolution.y));
  float m = std::clamp(MatchWidthOrHeight, 0.0f, 1.0f);
  // With a 1000x2000 reference and a 1000x8000 screen, w is 0 and h is 2; a match of 0.5 gives 2^1
  // = 2 pixels per unit.
  return std::exp2(w + (h - w) * m);
}

KELVARON_REGISTER_CLASS(Canvas, [](auto& c) {
  c.Field("SortingOrder", &Canvas::SortingOrder);
  c.Field("ScaleFactor", &Canvas::ScaleFactor);
  c.Field("ReferenceResolution", &Canvas::ReferenceResolution);
  c.Field("MatchWidthOrHeight", &Canvas::MatchWidthOrHeight);
})

}  // namespace kelvaron
