#pragma once
// Bobs its object (the avatar's body) up and down by 8 cm about its starting local height, with a
// period of 2 pi seconds of the engine clock. Hooks: start (the starting height), every frame.
#include "engine/component.hpp"

namespace kelvaron {

class AvatarHover : public Component {
 public:
  static constexpr float _hoverRange = 0.08f;

  void Start() override;
  void Update() override;

 private:
  float _initialYPosition = 0.0f;
};

}  // namespace kelvaron
