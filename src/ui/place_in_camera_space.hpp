#pragma once
// Attaches an object to the main camera at start, keeping where it is in the world.
#include "engine/component.hpp"

namespace kelvaron {

class PlaceInCameraSpace : public Component {
 public:
  void Start() override;
};

}  // namespace kelvaron
