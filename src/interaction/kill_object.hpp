#pragma once
// Destroys its object DelayInSeconds after it starts.
#include "core/sequence.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class KillObject : public Component {
 public:
  float DelayInSeconds = 1.0f;
  void Start() override;

 private:
  Sequence KillAfterTime();
};

}  // namespace kelvaron
