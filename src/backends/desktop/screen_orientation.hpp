#pragma once
// Turning the screen: the orientation changes and the screen's width and height swap when the new
// orientation wants the other aspect (landscape is wider than tall, portrait taller than wide).
#include "engine/input.hpp"

namespace kelvaron {

void TurnScreen(Input& input, ScreenOrientation orientation);
// The next orientation of a quarter turn: portrait, landscape left, portrait upside down,
// landscape right, portrait again.
ScreenOrientation NextScreenOrientation(ScreenOrientation current);

}  // namespace kelvaron
