/*
 * Calls Rotate() straight from Start when the shared orientation is known. Otherwise a sequence
 * reads the device and, on a known result, publishes it before rotating, so components that start
 * later can take the direct path.
 */
#include "ui/start_orientation_component.hpp"

#include "engine/engine.hpp"
#include "ui/device_orientation_init.hpp"

namespace kelvaron {

void StartOrientationComponent::Start() {
  _deviceOrientationInit = DeviceOrientationInit::DeviceOrientationInstance;
  if (_deviceOrientationInit != DeviceOrientation::Unknown)
    Rotate();
  else
    StartSequence(OrientationSequence());
}

Sequence StartOrientationComponent::OrientationSequence() {
  DeviceOrientation o = GetEngine().GetInput().GetDeviceOrientation();
  if (o == DeviceOrientation::Unknown) {
    co_await NextFrame{};
    co_return;
  }
  DeviceOrientationInit::DeviceOrientationInstance = o;
  _deviceOrientationInit = o;
  Rotate();
}

}  // namespace kelvaron
