#pragma once
// Blinker: a sequence that switches another object on and off every IntervalS seconds. (Its own
// object cannot be the target: deactivating it would end the sequence.)
#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class SceneObject;

class Blinker : public Component {
 public:
  Ref<SceneObject> Target;
  float IntervalS = 0.5f;

  void Start() override;

 private:
  Sequence Blink();
};

}  // namespace kelvaron
