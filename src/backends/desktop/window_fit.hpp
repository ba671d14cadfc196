#pragma once
// The app's window and the phone's screen are two sizes: the screen is what the app renders (the
// phone's pixels, --screen), the window is that picture scaled to fit the monitor. The window keeps
// the screen's aspect, no larger than the screen itself nor than the monitor's work area leaves
// room for (with a margin for the window's frame); a window the user resizes shows the screen
// scaled to fit and centred, with bars beside or above it.
#include <optional>

#include "core/math.hpp"

namespace kelvaron {

// The window size for a screen on a work area (both in pixels); at least 1 x 1.
Vec2i FitWindow(Vec2i screen, Vec2i workArea);
// Where the screen shows in a window of the given size: its rectangle in window coordinates.
Rect ScreenViewport(Vec2i window, Vec2i screen);
// The primary monitor's work area (the desktop less its panels), when there is a display.
std::optional<Vec2i> PrimaryWorkArea();

}  // namespace kelvaron
