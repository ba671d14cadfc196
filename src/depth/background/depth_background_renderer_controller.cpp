/*
 * Looks up the demo background renderer on the camera object once, then pushes brightness and
 * gamma settings to its shared material in every Update. EnableGammaCorrection just stores a flag,
 * which the next Update carries to the shader.
 */
#include "depth/background/depth_background_renderer_controller.hpp"

#include "depth/background/background_renderer_lookup.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/renderer.hpp"

namespace kelvaron {

namespace {
const char* const _brightnessPropertyName = "_Brightness";
const char* const _gammaCorrectionPropertyName = "_GammaCorrection";
}  // namespace

void DepthBackgroundRendererController::Start() {
  if (!FirstPersonCamera)
    if (Camera* main = Camera::Main(GetEngine())) FirstPersonCamera = &main->GetObject();
  // Left null when there is no camera object or it has no demo renderer; UpdateShaderVariables
  // then returns at once.
  _backgroundRenderer =
      FirstPersonCamera ? GetBackgroundRenderer(*FirstPersonCamera, kDemoBackgroundRendererClass)
                        : nullptr;
}

void DepthBackgroundRendererController::Update() {
  UpdateShaderVariables();
}

void DepthBackgroundRendererController::UpdateShaderVariables() {
  if (!_backgroundRenderer) return;
  // Fetched anew each frame, so a material swapped in later, as ARBackgroundMaterialReplacer does,
  // receives the values too.
  Material* material = _backgroundRenderer->SharedMaterial();
  if (!material) return;
  // Rewritten every frame, so a brightness set on this material elsewhere lasts until the next
  // Update at most.
  material->SetFloat(_brightnessPropertyName, 1);
  material->SetFloat(_gammaCorrectionPropertyName, _gammaCorrection ? 1.0f : 0.0f);
}

void DepthBackgroundRendererController::EnableGammaCorrection(bool gamma) {
  _gammaCorrection = gamma;
}

KELVARON_REGISTER_CLASS(DepthBackgroundRendererController, [](auto& c) {
  c.Field("FirstPersonCamera", &DepthBackgroundRendererController::FirstPersonCamera);
  c.Method("EnableGammaCorrection", &DepthBackgroundRendererController::EnableGammaCorrection);
})

}  // namespace kelvaron
