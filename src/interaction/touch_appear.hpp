#pragma once
// Reveals its object by growing the clip radius ("_ClipRadius", 0..1) of the object's own
// material instance: 0 on start, then each frame the radius closes the fraction
// 2 x frame time / AppearSpeed of its gap to 1, until it reaches 1; then the component disables
// itself. Without a renderer or material it does nothing.
#include "engine/component.hpp"

namespace kelvaron {

class TouchAppear : public Component {
 public:
  float AppearSpeed = 1.0f;  // time scale of the reveal, seconds

  void Start() override;
  void Update() override;
};

}  // namespace kelvaron
