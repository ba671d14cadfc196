#pragma once
// Changes its object's size a little on start: each axis of the local scale gains a random value
// drawn from [x - Deviantion, x + Deviantion], x being the scale's x. The values are added, so an
// object of uniform scale s ends at about 2s on each axis; the rotation is left as it is.
#include "engine/component.hpp"

namespace kelvaron {

class RandomizeScaleAndRotation : public Component {
 public:
  float Deviantion = 0.006f;

  void Start() override;
};

}  // namespace kelvaron
