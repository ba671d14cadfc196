#pragma once
// A frame-time readout at the top of the screen: the smoothed wall time per frame and the frame
// rate. It measures what frames really take, so a fixed frame clock (deterministic runs, the tour)
// does not show as its own step; the readout then says that the clock is fixed, and at what step.
#include <string>

#include "engine/component.hpp"

namespace kelvaron {

class FpsText : public Component {
 public:
  void Update() override;
  void OnGui() override;

  // "{ms} ms, {fps} fps": one decimal for milliseconds, none for frames per second; with a fixed
  // frame clock followed by ", clock fixed at {step} ms".
  std::string ReadoutText() const;

 private:
  float _deltaTime = 0;
};

}  // namespace kelvaron
