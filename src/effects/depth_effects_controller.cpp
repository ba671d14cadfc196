/*
 * Steps a three-state cycle on each button press and forwards the matching switches to the snow,
 * lights and background controllers. Nothing is sent before the first press, so until then those
 * parts keep the settings the scene gave them.
 */
#include "effects/depth_effects_controller.hpp"

#include "depth/background/depth_background_renderer_controller.hpp"
#include "effects/depth_motion_lights_controller.hpp"
#include "engine/reflection.hpp"
#include "interaction/depth_snow_particles_controller.hpp"

namespace kelvaron {

void DepthEffectsController::SetGamma(bool gamma) {
  if (auto* b = Background.Get()) b->EnableGammaCorrection(gamma);
}

void DepthEffectsController::SetParticles(bool on) {
  if (auto* s = Snow.Get()) s->EnableParticles(on);
}

void DepthEffectsController::SetSnowRenderer(bool on) {
  if (auto* s = Snow.Get()) s->MeshRendererEnabled(on);
}

void DepthEffectsController::SetLights(bool on) {
  if (auto* l = Lights.Get()) l->EnableLights(on);
}

void DepthEffectsController::OnButtonPressed() {
  // Each case is named for the state being left; its calls set up the one being entered.
  switch (_state) {
    case States::Disabled:
      _state = States::Snow;
      // The snow renderer stays on through the lights state as well and goes off only on the step
      // back to Disabled.
      SetSnowRenderer(true);
      SetGamma(true);
      SetParticles(true);
      SetLights(false);
      break;
    case States::Snow:
      _state = States::Lights;
      // Lights is the one state that runs without gamma correction, so the step out of it turns
      // the correction on again.
      SetGamma(false);
      SetParticles(false);
      SetLights(true);
      break;
    case States::Lights:
      _state = States::Disabled;
      SetGamma(true);
      SetParticles(false);
      SetSnowRenderer(false);
      SetLights(false);
      break;
  }
}

KELVARON_REGISTER_CLASS(DepthEffectsController, [](auto& c) {
  c.Field("Snow", &DepthEffectsController::Snow);
  c.Field("Lights", &DepthEffectsController::Lights);
  c.Field("Background", &DepthEffectsController::Background);
  c.Method("OnButtonPressed", &DepthEffectsController::OnButtonPressed);
})

}  // namespace kelvaron
