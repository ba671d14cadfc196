#include "ui/rotate_carousel_button.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "ui/device_orientation_init.hpp"

namespace kelvaron {

void RotateCarouselButton::Start() {
  _deviceOrientationInit = DeviceOrientationInit::DeviceOrientationInstance;
  if (_deviceOrientationInit != DeviceOrientation::Unknown)
    Rotate();
  else
    StartSequence(OrientationSequence());
}

Sequence RotateCarouselButton::OrientationSequence() {
  DeviceOrientation o = GetEngine().GetInput().GetDeviceOrientation();
  if (o == DeviceOrientation::Unknown) {
    co_await NextFrame{};
    co_return;
  }
  DeviceOrientationInit::DeviceOrientationInstance = o;
  _deviceOrientationInit = o;
  Rotate();
}

void RotateCarouselButton::Rotate() {
  if (float degrees = QuarterTurnDegrees(_deviceOrientationInit); degrees != 0)
    GetTransform().Rotate(Vec3(0, 0, degrees));
}

KELVARON_REGISTER_CLASS(RotateCarouselButton, [](auto&) {})

}  // namespace kelvaron
