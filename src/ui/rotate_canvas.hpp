#pragma once
// Turns a UI text or image a quarter turn when the phone was in landscape at start.
#include "engine/component.hpp"
#include "engine/input.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class RectTransform;

class RotateCanvas : public Component {
 public:
  void Start() override;

 private:
  DeviceOrientation _deviceOrientationInit = DeviceOrientation::Unknown;
  Ref<RectTransform> _rectTransform;
};

}  // namespace kelvaron
