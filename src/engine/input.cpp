/*
 * Turns device writes into held state plus one-frame press and release edges, and maps screen
 * orientations to and from text. Writers record an edge only when the held state changes, and it
 * stays readable until BeginFrame drops it. BeginFrame must therefore run before a frame's writes,
 * or it wipes edges no reader has seen.
 */
#include "engine/input.hpp"

#include <algorithm>

namespace kelvaron {

const char* ToString(ScreenOrientation o) {
  switch (o) {
    case ScreenOrientation::Portrait:
      return "portrait";
    case ScreenOrientation::PortraitUpsideDown:
      return "portrait-upside-down";
    case ScreenOrientation::LandscapeLeft:
      return "landscape-left";
    case ScreenOrientation::LandscapeRight:
      return "landscape-right";
    case ScreenOrientation::AutoRotation:
      return "auto-rotation";
    case ScreenOrientation::Unknown:
      break;
  }
  return "unknown";
}

// Matches exactly, case included. "auto-rotation" and "unknown" are refused although ToString
// produces them, and `out` is then left untouched.
bool ParseScreenOrientation(const std::string& text, ScreenOrientation& out) {
  for (auto o : {ScreenOrientation::Portrait, ScreenOrientation::PortraitUpsideDown,
                 ScreenOrientation::LandscapeLeft, ScreenOrientation::LandscapeRight}) {
    if (text == ToString(o)) {
      out = o;
      return true;
    }
  }
  return false;
}

void Input::BeginFrame() {
  _down.clear();
  _up.clear();
  _scroll = Vec2(0.0f);
  for (int i = 0; i < 3; ++i) _mouseDown[i] = _mouseUp[i] = false;
  // A touch that ended or was cancelled last frame is gone; the others carry on as stationary until
  // a device moves them.
  std::erase_if(_touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (auto& t : _touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0.0f);
  }
}

void Input::PressKey(const std::string& key) {
  // Key repeat while held inserts nothing, so it gives no second down edge.
  if (_held.insert(key).second) _down.insert(key);
}

void Input::ReleaseKey(const std::string& key) {
  // A press and release within one frame leaves both edges set and the key not held.
  if (_held.erase(key)) _up.insert(key);
}

bool Input::GetMouseButton(int b) const {
  return b >= 0 && b < 3 && _mouse[b];
}
bool Input::GetMouseButtonDown(int b) const {
  return b >= 0 && b < 3 && _mouseDown[b];
}
bool Input::GetMouseButtonUp(int b) const {
  return b >= 0 && b < 3 && _mouseUp[b];
}

void Input::SetMouseButton(int b, bool pressed) {
  if (b < 0 || b >= 3 || _mouse[b] == pressed) return;
  _mouse[b] = pressed;
  (pressed ? _mouseDown : _mouseUp)[b] = true;
}

void Input::SetScreenSize(int width, int height) {
  // Each side is at least 1, so 0 by 720 becomes 1 by 720 and width over height never divides by
  // zero.
  _screenWidth = std::max(1, width);
  _screenHeight = std::max(1, height);
}

}  // namespace kelvaron
