/*
 * Hands the scene's start on to the linked controller in a single call and keeps no state of its
 * own about the transition.
 */
#include "effects/depth_effect_scene_controller.hpp"

#include "engine/reflection.hpp"
#include "shared/background_to_depth_map_effect_controller.hpp"

namespace kelvaron {

void DepthEffectSceneController::Start() {
  if (EffectController) EffectController->StartTransitionToDepth();
}

KELVARON_REGISTER_CLASS(DepthEffectSceneController, [](auto& c) {
  c.Field("EffectController", &DepthEffectSceneController::EffectController);
})

}  // namespace kelvaron
