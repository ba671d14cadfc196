#pragma once
// The mouse as the primary touch (finger 0): pressing the left button begins a touch, moving with
// the button held moves it, releasing ends it. The mouse's own state goes to the input as well.
#include "core/math.hpp"

namespace kelvaron {

class Input;

class MouseTouch {
 public:
  static constexpr int kFinger = 0;
  // Once a frame, after the input's per-frame reset; `position` in screen pixels, origin
  // bottom-left.
  void Update(Input& input, Vec2 position, bool leftButtonDown);

 private:
  bool _down = false;
};

}  // namespace kelvaron
