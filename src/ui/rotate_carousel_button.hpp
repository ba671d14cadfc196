#pragma once
// Turns a carousel item a quarter turn about its own Z axis when the phone was in landscape at
// start.
#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/input.hpp"

namespace kelvaron {

class RotateCarouselButton : public Component {
 public:
  void Start() override;

 private:
  // Reads the device orientation itself when the shared one was not set yet (tried once).
  Sequence OrientationSequence();
  void Rotate();
  DeviceOrientation _deviceOrientationInit = DeviceOrientation::Unknown;
};

}  // namespace kelvaron
