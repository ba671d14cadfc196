/*
 * Stores the start orientation in a static that other components read, and maps an orientation to
 * the degrees they turn by.
 */
#include "ui/device_orientation_init.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"

namespace kelvaron {

DeviceOrientation DeviceOrientationInit::DeviceOrientationInstance = DeviceOrientation::Unknown;

void DeviceOrientationInit::Start() {
  // With rotation disabled this stores Portrait, for which QuarterTurnDegrees gives 0, so nothing
  // turns.
  DeviceOrientationInstance =
      EnableRotation ? GetEngine().GetInput().GetDeviceOrientation() : DeviceOrientation::Portrait;
}

float QuarterTurnDegrees(DeviceOrientation orientation) {
  if (orientation == DeviceOrientation::LandscapeRight) return 90.0f;
  if (orientation == DeviceOrientation::LandscapeLeft) return -90.0f;
  return 0.0f;
}

KELVARON_REGISTER_CLASS(DeviceOrientationInit, [](auto& c) {
  c.Field("EnableRotation", &DeviceOrientationInit::EnableRotation);
})

}  // namespace kelvaron
