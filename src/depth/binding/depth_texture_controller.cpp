/*
 * Owns one depth texture, binds it to the listed materials and refreshes it in place each frame
 * together with their UV vectors.
 */
#include "depth/binding/depth_texture_controller.hpp"

#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"

namespace kelvaron {

void DepthTextureController::Start() {
  _depthTexture = CreatePlaceholderTexture(FilterMode::Bilinear);
  Attach();
}

void DepthTextureController::Attach() {
  // Needs the texture that Start creates. Update never binds it, so a material added later stays
  // without depth until Attach runs again; repeating the call for materials already bound is
  // harmless.
  for (const auto& material : Materials) {
    if (!material) continue;
    material->SetTexture(_currentDepthTexturePropertyName, _depthTexture);
    UpdateScreenOrientationOnMaterial(*material);
  }
}

void DepthTextureController::Update() {
  UpdateRuntimeDepthTexture(_depthTexture, UseRawDepth);
  for (const auto& material : Materials)
    if (material) UpdateScreenOrientationOnMaterial(*material);
}

KELVARON_REGISTER_CLASS(DepthTextureController, [](auto& c) {
  c.Field("Materials", &DepthTextureController::Materials);
  c.Field("UseRawDepth", &DepthTextureController::UseRawDepth);
  c.Method("Attach", &DepthTextureController::Attach);
})

}  // namespace kelvaron
