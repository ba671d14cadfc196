/*
 * Samples the window's keyboard, cursor and mouse buttons once a frame and writes them into the
 * engine's input. Keys go first, since the turn key and the fly controls read them back from the
 * input in the same call. The cursor is converted to screen pixels before MouseTouch turns it into
 * a touch, and turning the screen comes after that, so the conversion uses the size the window was
 * showing.
 */
#include "backends/desktop/window_input.hpp"

#include <GLFW/glfw3.h>

#include <string>
#include <utility>
#include <vector>

#include "backends/desktop/screen_orientation.hpp"
#include "backends/desktop/window_fit.hpp"
#include "engine/engine.hpp"

namespace kelvaron {
namespace {

// GLFW key codes and the names the engine's input knows them by.
const std::vector<std::pair<int, std::string>>& KeyNames() {
  // Built on the first call and kept, so the per-frame key loop doesn't build the strings again.
  static const std::vector<std::pair<int, std::string>> names = [] {
    std::vector<std::pair<int, std::string>> n;
    for (int k = GLFW_KEY_A; k <= GLFW_KEY_Z; ++k)
      n.push_back({k, std::string(1, char('A' + k - GLFW_KEY_A))});
    for (int k = GLFW_KEY_0; k <= GLFW_KEY_9; ++k)
      n.push_back({k, "Alpha" + std::to_string(k - GLFW_KEY_0)});
    n.insert(n.end(), {{GLFW_KEY_ESCAPE, "Escape"},
                       {GLFW_KEY_SPACE, "Space"},
                       {GLFW_KEY_ENTER, "Return"},
                       {GLFW_KEY_TAB, "Tab"},
                       {GLFW_KEY_BACKSPACE, "Backspace"},
                       {GLFW_KEY_UP, "UpArrow"},
                       {GLFW_KEY_DOWN, "DownArrow"},
                       {GLFW_KEY_LEFT, "LeftArrow"},
                       {GLFW_KEY_RIGHT, "RightArrow"},
                       {GLFW_KEY_LEFT_SHIFT, "LeftShift"},
                       {GLFW_KEY_RIGHT_SHIFT, "RightShift"},
                       {GLFW_KEY_LEFT_CONTROL, "LeftControl"},
                       {GLFW_KEY_RIGHT_CONTROL, "RightControl"},
                       {GLFW_KEY_F1, "F1"},
                       {GLFW_KEY_F2, "F2"},
                       {GLFW_KEY_F12, "F12"}});
    return n;
  }();
  return names;
}

}  // namespace

WindowInput::WindowInput(Engine& engine, GLFWwindow* window) : _engine(engine), _window(window) {
  _engine.AddSystem(this);
}

// The engine was given a plain pointer to this object, so it has to be taken back before the
// object goes.
WindowInput::~WindowInput() {
  _engine.RemoveSystem(this);
}

void WindowInput::BeginFrame(Engine& engine) {
  Input& input = engine.GetInput();
  for (const auto& [code, name] : KeyNames()) {
    bool down = glfwGetKey(_window, code) == GLFW_PRESS;
    if (down)
      input.PressKey(name);
    else
      input.ReleaseKey(name);
  }

  // Window coordinates run from the top-left; the screen's from the bottom-left, in pixels. The
  // screen shows scaled to fit the window, centred.
  int winW = 1, winH = 1;
  glfwGetWindowSize(_window, &winW, &winH);
  double cx = 0, cy = 0;
  glfwGetCursorPos(_window, &cx, &cy);
  // With a 500 x 1000 screen in a 1000 x 1000 window the view starts at x 250 and is 500 wide, so
  // the cursor at (500, 250) becomes (250, 750). Nothing is clamped: a cursor over the bars gives
  // a position outside the screen.
  const Vec2 screen = input.ScreenSize();
  const Rect view = ScreenViewport({winW, winH}, {input.ScreenWidth(), input.ScreenHeight()});
  Vec2 position((static_cast<float>(cx) - view.x) / view.width * screen.x,
                (1.0f - (static_cast<float>(cy) - view.y) / view.height) * screen.y);
  _mouse.Update(input, position, glfwGetMouseButton(_window, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS);
  input.SetMouseButton(1, glfwGetMouseButton(_window, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS);
  input.SetMouseButton(2, glfwGetMouseButton(_window, GLFW_MOUSE_BUTTON_MIDDLE) == GLFW_PRESS);

  if (input.GetKeyDown(kTurnScreenKey)) {
    TurnScreen(input, NextScreenOrientation(input.Orientation()));
    // The window turns too, fitted to the monitor again (a landscape screen may need shrinking).
    const Vec2i turned(input.ScreenWidth(), input.ScreenHeight());
    const std::optional<Vec2i> area = PrimaryWorkArea();
    // Without a known work area the window's current sides are exchanged, which matches a quarter
    // turn.
    const Vec2i size = area ? FitWindow(turned, *area) : Vec2i(winH, winW);
    glfwSetWindowSize(_window, size.x, size.y);
  }
  _flown = _fly.Update(input, engine.GetTime().DeltaTime());
}

}  // namespace kelvaron
