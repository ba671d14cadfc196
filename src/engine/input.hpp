#pragma once
// Input state for one frame: touches, keys, mouse buttons and scroll, screen size and orientation.
// Devices (window, input scripts) write it before the frame's hooks; components read it.
#include <set>
#include <string>
#include <vector>

#include "core/math.hpp"

namespace kelvaron {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0.0f};  // pixels, origin bottom-left
  Vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

enum class ScreenOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  AutoRotation = 5,
};

enum class DeviceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  FaceUp = 5,
  FaceDown = 6,
};

const char* ToString(ScreenOrientation o);
bool ParseScreenOrientation(const std::string& text, ScreenOrientation& out);

class Input {
 public:
  // Touches of this frame.
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_.at(static_cast<std::size_t>(index)); }
  const std::vector<Touch>& Touches() const { return touches_; }

  // Keys by name ("Escape", "Space", "W", ...), as pressed this frame, held, or released.
  bool GetKey(const std::string& key) const { return held_.count(key) > 0; }
  bool GetKeyDown(const std::string& key) const { return down_.count(key) > 0; }
  bool GetKeyUp(const std::string& key) const { return up_.count(key) > 0; }
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  Vec2 MousePosition() const { return mousePosition_; }
  Vec2 MouseScrollDelta() const { return scroll_; }

  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }
  Vec2 ScreenSize() const { return {float(screenWidth_), float(screenHeight_)}; }
  ScreenOrientation Orientation() const { return orientation_; }
  DeviceOrientation GetDeviceOrientation() const { return deviceOrientation_; }

  // Writers, for devices and scripts.
  void BeginFrame();  // clears per-frame state (pressed/released, scroll, ended touches)
  void SetTouches(std::vector<Touch> touches) { touches_ = std::move(touches); }
  void AddTouch(const Touch& t) { touches_.push_back(t); }
  void PressKey(const std::string& key);
  void ReleaseKey(const std::string& key);
  void SetMouseButton(int button, bool pressed);
  void SetMousePosition(Vec2 p) { mousePosition_ = p; }
  void AddScroll(Vec2 d) { scroll_ += d; }
  void SetScreenSize(int width, int height);
  void SetOrientation(ScreenOrientation o) { orientation_ = o; }
  void SetDeviceOrientation(DeviceOrientation o) { deviceOrientation_ = o; }

 private:
  std::vector<Touch> touches_;
  std::set<std::string> held_, down_, up_;
  bool mouse_[3] = {false, false, false};
  bool mouseDown_[3] = {false, false, false};
  bool mouseUp_[3] = {false, false, false};
  Vec2 mousePosition_{0.0f};
  Vec2 scroll_{0.0f};
  int screenWidth_ = 540;
  int screenHeight_ = 1170;
  ScreenOrientation orientation_ = ScreenOrientation::Portrait;
  DeviceOrientation deviceOrientation_ = DeviceOrientation::Portrait;
};

}  // namespace kelvaron
