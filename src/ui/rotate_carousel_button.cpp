/*
 * Turns the item by the quarter turn for the inherited start orientation, on top of the rotation
 * it already has.
 */
#include "ui/rotate_carousel_button.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "ui/device_orientation_init.hpp"

namespace kelvaron {

void RotateCarouselButton::Rotate() {
  if (float degrees = QuarterTurnDegrees(_deviceOrientationInit); degrees != 0)
    GetTransform().Rotate(Vec3(0, 0, degrees));
}

KELVARON_REGISTER_CLASS(RotateCarouselButton, [](auto&) {})

}  // namespace kelvaron
