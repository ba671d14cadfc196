/*
 * Sets up and removes the camera component that draws the blurred frame, leaving the focus logic
 * to the base class. Start attaches it and shares the material; OnDestroy finds it again and
 * destroys it.
 */
#include "effects/mipmap_blur_effect_controller.hpp"

#include "core/log.hpp"
#include "effects/mipmap_blur_pre_post_render.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/scene_object.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void MipmapBlurEffectController::Start() {
  if (Camera* camera = Camera::Main(GetEngine())) {
    auto* blit = camera->GetObject().AddComponent<MipmapBlurPrePostRender>();
    // The frame is drawn through the very material whose blur properties this controller sets.
    blit->BlurMaterial = MipmapBlurMaterial;
  } else {
    Log::Warning("MipmapBlurEffectController found no main camera; the frame is not blurred.");
  }
  // Runs with or without a camera, so the base controller is started even when no frame will be
  // blurred.
  DepthBlurController::Start();
}

void MipmapBlurEffectController::OnDestroy() {
  DepthBlurController::OnDestroy();
  // Start keeps no pointer to the component, so both it and the camera are looked up here, and a
  // missing one is skipped.
  if (Camera* camera = Camera::Main(GetEngine()))
    if (auto* blit = camera->GetComponent<MipmapBlurPrePostRender>()) GetEngine().Destroy(blit);
}

KELVARON_REGISTER_CLASS(MipmapBlurEffectController, [](auto& c) {
  using T = MipmapBlurEffectController;
  c.Field("MipmapBlurMaterial", &T::MipmapBlurMaterial);
  ReflectDepthBlurControls<T>(c);
})

}  // namespace kelvaron
