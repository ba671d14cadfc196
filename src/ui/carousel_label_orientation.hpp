#pragma once
// Swaps the carousel's caption for its landscape variant when the phone was in landscape at start.
#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/input.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class CarouselMovement;
class SceneObject;

class CarouselLabelOrientation : public Component {
 public:
  Ref<SceneObject> SceneLabelPortrait;
  Ref<SceneObject> SceneLabelLandscapeLeft;
  Ref<SceneObject> SceneLabelLandscapeRight;
  Ref<kelvaron::CarouselMovement> CarouselMovement;

  void Start() override;

 private:
  Sequence OrientationSequence();
  void Rotate();
  DeviceOrientation _deviceOrientationInit = DeviceOrientation::Unknown;
};

}  // namespace kelvaron
