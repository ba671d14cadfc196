/*
 * Swaps the input's width and height when their aspect disagrees with the requested orientation,
 * and steps through the orientations in a fixed cycle.
 */
#include "backends/desktop/screen_orientation.hpp"

namespace kelvaron {

void TurnScreen(Input& input, ScreenOrientation orientation) {
  bool landscape = orientation == ScreenOrientation::LandscapeLeft ||
                   orientation == ScreenOrientation::LandscapeRight;
  int w = input.ScreenWidth(), h = input.ScreenHeight();
  // A 1080x1920 screen turned to landscape becomes 1920x1080; a square screen, or one whose aspect
  // already fits, keeps its size.
  if ((landscape && w < h) || (!landscape && w > h)) input.SetScreenSize(h, w);
  input.SetOrientation(orientation);
}

ScreenOrientation NextScreenOrientation(ScreenOrientation current) {
  switch (current) {
    case ScreenOrientation::Portrait:
      return ScreenOrientation::LandscapeLeft;
    case ScreenOrientation::LandscapeLeft:
      return ScreenOrientation::PortraitUpsideDown;
    case ScreenOrientation::PortraitUpsideDown:
      return ScreenOrientation::LandscapeRight;
    default:
      return ScreenOrientation::Portrait;
  }
}

}  // namespace kelvaron
