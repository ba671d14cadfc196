/*
 * Shares one depth texture among all listed materials: bound in Start, refreshed in place by
 * Update, which also rewrites the display UVs.
 */
#include "depth/binding/attach_depth_texture_to_material.hpp"

#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"

namespace kelvaron {

void AttachDepthTextureToMaterial::Start() {
  _depthTexture = CreatePlaceholderTexture(FilterMode::Bilinear);
  for (const auto& material : Materials) {
    if (!material) continue;
    // The sole place that binds the texture, so a material added to the list after Start gets UV
    // vectors but no depth texture.
    material->SetTexture(_currentDepthTexturePropertyName, _depthTexture);
    UpdateScreenOrientationOnMaterial(*material);
  }
}

void AttachDepthTextureToMaterial::Update() {
  UpdateRuntimeDepthTexture(_depthTexture, UseRawDepth);
  for (const auto& material : Materials)
    if (material) UpdateScreenOrientationOnMaterial(*material);
}

KELVARON_REGISTER_CLASS(AttachDepthTextureToMaterial, [](auto& c) {
  c.Field("Materials", &AttachDepthTextureToMaterial::Materials);
  c.Field("UseRawDepth", &AttachDepthTextureToMaterial::UseRawDepth);
})

}  // namespace kelvaron
