/*
 * Steps through six depth effects in a fixed order and routes one shared trigger to whichever is
 * current. _currentDepthEffect is the state that joins the two: SwitchDepthEffect advances it and
 * TriggerCurrentEffect reads it to pick the controller to call. Each switch changes only what
 * differs from the effect before it, so the order of the enum values is part of the logic. Clear
 * and ToggleDepthTransition work the same whichever effect is current.
 */
#include "effects/depth_intro_controller.hpp"

#include "engine/reflection.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/scene_object.hpp"
#include "interaction/avatar_path_controller.hpp"
#include "interaction/splat_cannon.hpp"
#include "meshes/depth_mesh_collider.hpp"
#include "meshes/material_wrap_controller.hpp"
#include "shared/background_to_depth_map_effect_controller.hpp"

namespace kelvaron {
namespace {

void SetActive(const Ref<SceneObject>& object, bool active) {
  if (object) object->SetActive(active);
}

void SetShown(const Ref<MeshRenderer>& renderer, bool shown) {
  if (renderer) renderer->SetEnabled(shown);
}

}  // namespace

void DepthIntroController::Start() {
  SetShown(Reticle, false);
  SetActive(RainEffect, false);
  SetActive(SnowEffect, false);
}

void DepthIntroController::SwitchDepthEffect() {
  // Wraps after the last effect: Rain is 5, and (5 + 1) % 6 gives 0, Midas. This needs the enum
  // values to run from 0 without gaps and kDepthEffectCount to match them.
  _currentDepthEffect =
      static_cast<DepthEffects>((static_cast<int>(_currentDepthEffect) + 1) % kDepthEffectCount);
  switch (_currentDepthEffect) {
    case DepthEffects::Midas:
      // Midas is reached only from Rain, so rain is the one thing to switch off.
      SetActive(RainEffect, false);
      if (MaterialWrapController) MaterialWrapController->SetWrapMaterial(0);
      break;
    case DepthEffects::Collider:
      break;
    case DepthEffects::Splat:
      // The reticle stays on through Avatar as well; Snow is the case that hides it.
      SetShown(Reticle, true);
      break;
    case DepthEffects::Avatar:
      SetActive(Robot, true);
      break;
    case DepthEffects::Snow:
      // Undoes what both Splat and Avatar switched on, as neither is hidden when the other effects
      // begin.
      SetShown(Reticle, false);
      SetActive(Robot, false);
      SetActive(SnowEffect, true);
      break;
    case DepthEffects::Rain:
      SetActive(SnowEffect, false);
      SetActive(RainEffect, true);
      break;
  }
}

void DepthIntroController::TriggerCurrentEffect() {
  switch (_currentDepthEffect) {
    case DepthEffects::Midas:
      if (MaterialWrapController) MaterialWrapController->CreateMaterialWrap();
      break;
    case DepthEffects::Collider:
      if (ColliderController) ColliderController->UpdateMesh();
      break;
    case DepthEffects::Splat:
      if (SplatController) SplatController->Shoot();
      break;
    case DepthEffects::Avatar:
      if (AvatarController) AvatarController->DropWaypoint();
      break;
    // Snow and rain are shown simply by their objects being active, so there is nothing to
    // trigger.
    case DepthEffects::Snow:
    case DepthEffects::Rain:
      break;
  }
}

// Goes to all four controllers, not just the current one, because switching effects leaves the
// results of earlier ones in place. The current effect and the visible objects stay as they are.
void DepthIntroController::Clear() {
  if (SplatController) SplatController->Clear();
  if (ColliderController) ColliderController->Clear();
  if (AvatarController) AvatarController->Clear();
  if (MaterialWrapController) MaterialWrapController->ClearAllMeshes();
}

void DepthIntroController::ToggleDepthTransition() {
  if (!DepthMapViz) return;
  // Any value above zero counts as showing depth, so a press at 0.3, midway through a transition,
  // turns back to the camera image.
  if (DepthMapViz->Transition > 0.0f)
    DepthMapViz->StartTransitionToCamera();
  else
    DepthMapViz->StartTransitionToDepth();
}

KELVARON_REGISTER_CLASS(DepthIntroController, [](auto& c) {
  c.Field("DepthMapViz", &DepthIntroController::DepthMapViz);
  c.Field("MaterialWrapController", &DepthIntroController::MaterialWrapController);
  c.Field("ColliderController", &DepthIntroController::ColliderController);
  c.Field("SplatController", &DepthIntroController::SplatController);
  c.Field("AvatarController", &DepthIntroController::AvatarController);
  c.Field("SnowEffect", &DepthIntroController::SnowEffect);
  c.Field("RainEffect", &DepthIntroController::RainEffect);
  c.Field("Robot", &DepthIntroController::Robot);
  c.Field("Reticle", &DepthIntroController::Reticle);
  c.Method("SwitchDepthEffect", &DepthIntroController::SwitchDepthEffect);
  c.Method("TriggerCurrentEffect", &DepthIntroController::TriggerCurrentEffect);
  c.Method("Clear", &DepthIntroController::Clear);
  c.Method("ToggleDepthTransition", &DepthIntroController::ToggleDepthTransition);
})

}  // namespace kelvaron
