#pragma once
// A screen-space canvas: the root of a UI hierarchy, covering the whole screen. With a reference
// resolution the canvas scales with the screen (matching width, height or a blend in between);
// otherwise one canvas unit is ScaleFactor pixels. Canvases draw in increasing SortingOrder.
// Disabling the component hides everything under it.
#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class Canvas : public Component {
 public:
  int SortingOrder = 0;
  float ScaleFactor = 1.0f;
  Vec2 ReferenceResolution{0.0f, 0.0f};  // zero: no scaling with the screen
  float MatchWidthOrHeight = 0.0f;       // 0 matches the width, 1 the height

  // Pixels per canvas unit for a screen size.
  float PixelScale(Vec2 screenSize) const;
};

}  // namespace kelvaron
