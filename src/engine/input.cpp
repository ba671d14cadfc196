/*
 * Holds input as lasting state (held keys, buttons, touches) next to marks that last one frame
 * (down, up, scroll). BeginFrame wipes the marks, so it must run before devices write the new
 * frame's input, or fresh presses would be lost.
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

// "auto-rotation" and "unknown" are refused although ToString returns them; `out` is unchanged on
// failure.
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
  down_.clear();
  up_.clear();
  scroll_ = Vec2(0.0f);
  for (int i = 0; i < 3; ++i) mouseDown_[i] = mouseUp_[i] = false;
  // A touch that ended or was cancelled last frame is gone; the others carry on as stationary until
  // a device moves them.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0.0f);
  }
}

void Input::PressKey(const std::string& key) {
  // Repeated presses of a held key add no second down mark. A press and release within one frame
  // leaves both marks set and the key not held.
  if (held_.insert(key).second) down_.insert(key);
}

void Input::ReleaseKey(const std::string& key) {
  if (held_.erase(key)) up_.insert(key);
}

bool Input::GetMouseButton(int b) const {
  return b >= 0 && b < 3 && mouse_[b];
}
bool Input::GetMouseButtonDown(int b) const {
  return b >= 0 && b < 3 && mouseDown_[b];
}
bool Input::GetMouseButtonUp(int b) const {
  return b >= 0 && b < 3 && mouseUp_[b];
}

void Input::SetMouseButton(int b, bool pressed) {
  // Repeating the current state sets no mark, so a device may report its buttons every frame.
  if (b < 0 || b >= 3 || mouse_[b] == pressed) return;
  mouse_[b] = pressed;
  (pressed ? mouseDown_ : mouseUp_)[b] = true;
}

void Input::SetScreenSize(int width, int height) {
  // A size of 0 is stored as 1, so dividing by it stays defined.
  screenWidth_ = std::max(1, width);
  screenHeight_ = std::max(1, height);
}

}  // namespace kelvaron
