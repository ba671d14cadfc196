#pragma once
// Input from the app's window, as an engine system: the mouse is the primary touch, the keyboard's
// keys go to the input by name (Escape stays Escape, the phone's back key), the keys of FlyControls
// fly the phone, and O turns the screen a quarter turn (the window turns with it, fitted to the
// monitor again). The mouse maps onto the screen as it shows in the window (window_fit.hpp). The window's
// owner polls the window's events (and forwards the scroll wheel with Input::AddScroll, as it owns
// the window's callbacks); this system reads the outcome at the start of each frame. Add it before
// the UI system.
#include "backends/desktop/fly_controls.hpp"
#include "backends/desktop/mouse_touch.hpp"
#include "core/math.hpp"
#include "engine/engine_system.hpp"

struct GLFWwindow;

namespace kelvaron {

class Engine;

class WindowInput : public EngineSystem {
 public:
  static constexpr const char* kTurnScreenKey = "O";

  // Adds itself to the engine; the window must outlive it.
  WindowInput(Engine& engine, GLFWwindow* window);
  ~WindowInput() override;
  WindowInput(const WindowInput&) = delete;
  WindowInput& operator=(const WindowInput&) = delete;

  void BeginFrame(Engine& engine) override;

  FlyControls& Fly() { return _fly; }
  // Whether the phone was flown this frame (its pose is then Fly().GetPose()).
  bool Flown() const { return _flown; }

 private:
  Engine& _engine;
  GLFWwindow* _window;
  MouseTouch _mouse;
  FlyControls _fly;
  bool _flown = false;
};

}  // namespace kelvaron
