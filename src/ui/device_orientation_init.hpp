#pragma once
// Reads the phone's orientation once at start, for the components that turn the carousel's items,
// caption and other UI by a quarter turn when the phone was held in landscape.
#include "engine/component.hpp"
#include "engine/input.hpp"

namespace kelvaron {

class DeviceOrientationInit : public Component {
 public:
  // Shared by the rotating components; Unknown (0) until set.
  static DeviceOrientation DeviceOrientationInstance;

  bool EnableRotation = false;

  void Start() override;
};

// The quarter turn about Z for a device orientation: +90 for landscape right, -90 for landscape
// left, none otherwise.
float QuarterTurnDegrees(DeviceOrientation orientation);

}  // namespace kelvaron
