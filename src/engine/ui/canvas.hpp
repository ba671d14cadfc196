#pragma once
// A screen-space canvas: the root of a UI hierarchy, covering the whole screen. With a reference
// resolution the canvas scales with the screen, side for side in the screen's orientation: the
// reference's shorter side goes with the screen's shorter side, so a portrait layout keeps its size
// when the phone is turned (matching the shorter sides, the longer or a blend in between);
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
  // 0 matches the shorter sides (a portrait reference's width), 1 the longer ones.
  float MatchWidthOrHeight = 0.0f;

  // Pixels per canvas unit for a screen size.
  float PixelScale(Vec2 screenSize) const;
};

}  // namespace kelvaron
