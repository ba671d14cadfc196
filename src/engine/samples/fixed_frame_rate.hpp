#pragma once
// FixedFrameRate: makes the frame clock advance by 1 / FramesPerSecond each frame, unless the run
// already fixed the frame time. Headless runs go as fast as the machine allows; with this, a
// scene's timers play out over a known number of frames.
#include "engine/component.hpp"

namespace kelvaron {

class FixedFrameRate : public Component {
 public:
  int FramesPerSecond = 30;

  void OnCreate() override;
};

}  // namespace kelvaron
