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
  int TouchCount() const { return static_cast<int>(_touches.size()); }
  const Touch& GetTouch(int index) const { return _touches.at(static_cast<std::size_t>(index)); }
  const std::vector<Touch>& Touches() const { return _touches; }

  // Keys by name ("Escape", "Space", "W", ...), as pressed this frame, held, or released.
  bool GetKey(const std::string& key) const { return _held.count(key) > 0; }
  bool GetKeyDown(const std::string& key) const { return _down.count(key) > 0; }
  bool GetKeyUp(const std::string& key) const { return _up.count(key) > 0; }
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  Vec2 MousePosition() const { return _mousePosition; }
  Vec2 MouseScrollDelta() const { return _scroll; }

  int ScreenWidth() const { return _screenWidth; }
  int ScreenHeight() const { return _screenHeight; }
  Vec2 ScreenSize() const { return {float(_screenWidth), float(_screenHeight)}; }
  ScreenOrientation Orientation() const { return _orientation; }
  DeviceOrientation GetDeviceOrientation() const { return _deviceOrientation; }

  // Writers, for devices and scripts.
  void BeginFrame();  // clears per-frame state (pressed/released, scroll, ended touches)
  void SetTouches(std::vector<Touch> touches) { _touches = std::move(touches); }
  void AddTouch(const Touch& t) { _touches.push_back(t); }
  void PressKey(const std::string& key);
  void ReleaseKey(const std::string& key);
  void SetMouseButton(int button, bool pressed);
  void SetMousePosition(Vec2 p) { _mousePosition = p; }
  void AddScroll(Vec2 d) { _scroll += d; }
  void SetScreenSize(int width, int height);
  void SetOrientation(ScreenOrientation o) { _orientation = o; }
  void SetDeviceOrientation(DeviceOrientation o) { _deviceOrientation = o; }

 private:
  std::vector<Touch> _touches;
  std::set<std::string> _held, _down, _up;
  bool _mouse[3] = {false, false, false};
  bool _mouseDown[3] = {false, false, false};
  bool _mouseUp[3] = {false, false, false};
  Vec2 _mousePosition{0.0f};
  Vec2 _scroll{0.0f};
  int _screenWidth = 540;
  int _screenHeight = 1170;
  ScreenOrientation _orientation = ScreenOrientation::Portrait;
  DeviceOrientation _deviceOrientation = DeviceOrientation::Portrait;
};

}  // namespace kelvaron
