#pragma once
// Flying the phone through the simulated room with the keyboard: W and S move forward and back,
// A and D left and right, Q and E down and up; the arrow keys turn (left and right about the
// world's vertical, up and down about the phone's own horizontal axis). Shift flies three times as
// fast.
#include "platform/ar/ar_types.hpp"

namespace kelvaron {

class Input;

class FlyControls {
 public:
  float Speed = 1.0f;       // metres per second
  float TurnSpeed = 60.0f;  // degrees per second

  const Pose& GetPose() const { return _pose; }
  void SetPose(const Pose& pose) { _pose = pose; }
  // Moves the pose by one frame of the keys held; returns whether it moved.
  bool Update(const Input& input, float deltaTime);

 private:
  Pose _pose;
};

}  // namespace kelvaron
