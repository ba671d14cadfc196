#pragma once
// Turns a carousel item a quarter turn about its own Z axis when the phone was in landscape at
// start.
#include "ui/start_orientation_component.hpp"

namespace kelvaron {

class RotateCarouselButton : public StartOrientationComponent {
 protected:
  void Rotate() override;
};

}  // namespace kelvaron
