/*
 * Start binds the component's texture to the renderer's material once; Update then refreshes that
 * texture in place, so the binding stays valid, and rewrites the display UVs.
 */
#include "depth/binding/attach_depth_texture.hpp"

#include "core/log.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void AttachDepthTexture::Start() {
  _depthTexture = CreatePlaceholderTexture(FilterMode::Bilinear);
  Renderer* renderer = GetComponent<Renderer>();
  _material = renderer ? renderer->SharedMaterialPtr() : nullptr;
  // Without a material just the binding and UV writes drop out; Update still refreshes the texture
  // that DepthTexture() returns.
  if (!_material) {
    Log::Warning("AttachDepthTexture on '" + GetObject().Name() +
                 "' found no renderer material to bind the depth texture to.");
    return;
  }
  _material->SetTexture(_currentDepthTexturePropertyName, _depthTexture);
  UpdateScreenOrientationOnMaterial();
}

void AttachDepthTexture::Update() {
  // ReprojectIntermediateRawDepth counts only when UseRawDepth is set; raw depth with it cleared
  // skips the refresh and leaves the texture's contents alone.
  if (!UseRawDepth)
    UpdateRuntimeDepthTexture(_depthTexture, false);
  else if (ReprojectIntermediateRawDepth)
    UpdateRuntimeDepthTexture(_depthTexture, true);
  UpdateScreenOrientationOnMaterial();
}

void AttachDepthTexture::UpdateScreenOrientationOnMaterial() {
  if (_material) UpdateScreenOrientationOnMaterial(*_material);
}

KELVARON_REGISTER_CLASS(AttachDepthTexture, [](auto& c) {
  c.Field("UseRawDepth", &AttachDepthTexture::UseRawDepth);
  c.Field("ReprojectIntermediateRawDepth", &AttachDepthTexture::ReprojectIntermediateRawDepth);
})

}  // namespace kelvaron
