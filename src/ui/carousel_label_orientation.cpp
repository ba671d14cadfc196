/*
 * Rotate picks the landscape label for the orientation held in _deviceOrientationInit, hands its
 * Text to the carousel and then shows it in place of the portrait label. Any other orientation
 * leaves the scene as it is.
 */
#include "ui/carousel_label_orientation.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/text.hpp"
#include "ui/carousel_movement.hpp"
#include "ui/device_orientation_init.hpp"

namespace kelvaron {

void CarouselLabelOrientation::Rotate() {
  SceneObject* chosen = nullptr;
  if (_deviceOrientationInit == DeviceOrientation::LandscapeRight)
    chosen = SceneLabelLandscapeRight.Get();
  else if (_deviceOrientationInit == DeviceOrientation::LandscapeLeft)
    chosen = SceneLabelLandscapeLeft.Get();
  else
    return;
  // Checked before the portrait label is hidden, so an unassigned landscape label leaves the
  // portrait caption working.
  if (!chosen) return;
  if (kelvaron::CarouselMovement* ring = CarouselMovement.Get())
    ring->ButtonLabel = chosen->GetComponent<Text>();
  if (SceneObject* portrait = SceneLabelPortrait.Get()) portrait->SetActive(false);
  chosen->SetActive(true);
}

KELVARON_REGISTER_CLASS(CarouselLabelOrientation, [](auto& c) {
  c.Field("SceneLabelPortrait", &CarouselLabelOrientation::SceneLabelPortrait);
  c.Field("SceneLabelLandscapeLeft", &CarouselLabelOrientation::SceneLabelLandscapeLeft);
  c.Field("SceneLabelLandscapeRight", &CarouselLabelOrientation::SceneLabelLandscapeRight);
  c.Field("CarouselMovement", &CarouselLabelOrientation::CarouselMovement);
})

}  // namespace kelvaron
