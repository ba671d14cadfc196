#pragma once
// Turns the loading spinner's image about its Z axis.
#include "engine/component.hpp"

namespace kelvaron {

class SpinnerProgress : public Component {
 public:
  void Start() override;
  void Update() override;

 private:
  Transform* _spinnerComponent = nullptr;
  float _rotateSpeed = 400.0f;  // degrees per second
};

}  // namespace kelvaron
