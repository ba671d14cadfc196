#pragma once
// A frame-time readout at the top of the screen: the smoothed frame time and the frame rate.
#include <string>

#include "engine/component.hpp"

namespace kelvaron {

class FpsText : public Component {
 public:
  void Update() override;
  void OnGui() override;

  // "{ms} ms, {fps} fps": one decimal for milliseconds, none for frames per second.
  std::string ReadoutText() const;

 private:
  float _deltaTime = 0;
};

}  // namespace kelvaron
