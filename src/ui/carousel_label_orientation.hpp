#pragma once
// Swaps the carousel's caption for its landscape variant when the phone was in landscape at start.
#include "ui/start_orientation_component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class CarouselMovement;
class SceneObject;

class CarouselLabelOrientation : public StartOrientationComponent {
 public:
  Ref<SceneObject> SceneLabelPortrait;
  Ref<SceneObject> SceneLabelLandscapeLeft;
  Ref<SceneObject> SceneLabelLandscapeRight;
  Ref<kelvaron::CarouselMovement> CarouselMovement;


 protected:
  void Rotate() override;
};

}  // namespace kelvaron
