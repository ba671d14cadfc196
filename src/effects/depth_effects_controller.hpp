#pragma once
// One button that cycles the avatar scene's extra effects: nothing -> snow -> moving lights ->
// nothing. Snow and lights are the scene's snow particle and motion lights controllers; the
// background controller switches gamma correction with them. Unset parts are skipped. No hooks.
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class DepthBackgroundRendererController;
class DepthMotionLightsController;
class DepthSnowParticlesController;

class DepthEffectsController : public Component {
 public:
  enum class States { Disabled = 0, Snow = 1, Lights = 2 };

  Ref<DepthSnowParticlesController> Snow;
  Ref<DepthMotionLightsController> Lights;
  Ref<DepthBackgroundRendererController> Background;

  void OnButtonPressed();
  States State() const { return _state; }

 private:
  void SetGamma(bool gamma);
  void SetParticles(bool on);
  void SetSnowRenderer(bool on);
  void SetLights(bool on);

  States _state = States::Disabled;
};

}  // namespace kelvaron
