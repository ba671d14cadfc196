/*
 * Turns the mouse's position and left button into the kFinger touch of the input's touch list, by
 * comparing the button with its state in the previous call and writing the edited list back.
 */
#include "backends/desktop/mouse_touch.hpp"

#include <vector>

#include "engine/input.hpp"

namespace kelvaron {

void MouseTouch::Update(Input& input, Vec2 position, bool leftButtonDown) {
  input.SetMousePosition(position);
  input.SetMouseButton(0, leftButtonDown);
  std::vector<Touch> touches = input.Touches();
  Touch* mine = nullptr;
  for (Touch& t : touches)
    if (t.fingerId == kFinger) mine = &t;

  if (leftButtonDown && !_down) {
    // A touch already using kFinger is left as it is in this call; later calls with the button
    // held move it.
    if (!mine) {
      Touch t;
      t.fingerId = kFinger;
      t.position = position;
      t.phase = TouchPhase::Began;
      touches.push_back(t);
    }
  } else if (mine && (leftButtonDown || _down)) {
    mine->deltaPosition = position - mine->position;
    mine->position = position;
    if (!leftButtonDown)
      mine->phase = TouchPhase::Ended;
    else if (mine->deltaPosition != Vec2(0.0f))
      mine->phase = TouchPhase::Moved;
  }
  _down = leftButtonDown;
  input.SetTouches(std::move(touches));
}

}  // namespace kelvaron
