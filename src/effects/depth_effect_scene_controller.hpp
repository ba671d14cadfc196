#pragma once
// Starts the depth-map transition when its scene starts (hook: on start); nothing without an
// EffectController.
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class BackgroundToDepthMapEffectController;

class DepthEffectSceneController : public Component {
 public:
  Ref<BackgroundToDepthMapEffectController> EffectController;
  void Start() override;
};

}  // namespace kelvaron
