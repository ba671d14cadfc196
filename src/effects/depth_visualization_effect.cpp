/*
 * Draws the camera image through a depth-colouring material. Creation finds the shader, then
 * builds the placeholder depth texture and the material. After that, each render callback
 * refreshes the material's inputs and blits source to destination. The material can be absent
 * throughout, so the later steps check for it and the draw falls back to a copy.
 */
#include "effects/depth_visualization_effect.hpp"

#include "core/log.hpp"
#include "depth/binding/runtime_depth_texture.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/shader.hpp"
#include "engine/rendering/texture.hpp"
#include "platform/ar/ar_session.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

void DepthVisualizationEffect::OnCreate() {
  if (!DepthVisualizationEffectShader)
    DepthVisualizationEffectShader = Shader::Find(GetEngine().GetAssets(), kShaderName);
  _depthTexture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGB565, false);
  _depthTexture->SetFilter(FilterMode::Point);
  MakeMaterial();
  _camera = GetComponent<Camera>();
  if (_camera) _camera->DepthTextureMode = kDepthTextureDepth;
}

void DepthVisualizationEffect::MakeMaterial() {
  if (!DepthVisualizationEffectShader) {
    // OnRenderImage calls this again on each render while there is no material, so the flag keeps
    // the error from being logged every time. A shader assigned later is picked up by the same
    // retry.
    if (!_reportedMissingShader)
      Log::Error(std::string("DepthVisualizationEffect: no shader \"") + kShaderName +
                 "\"; the camera image is shown unchanged.");
    _reportedMissingShader = true;
    return;
  }
  _material = std::make_shared<Material>(DepthVisualizationEffectShader);
}

void DepthVisualizationEffect::UpdateShaderVariables() {
  if (!_material) return;
  // Without a session the corner UVs and the depth texture keep their last contents, while the
  // values below are still set.
  if (const auto* session = GetEngine().Service<IArSession>()) {
    const IArFrame& frame = session->Frame();
    const DisplayUvs uvs = frame.GetDisplayUvs();
    // Each vector packs two corners: the left one in xy, the right one in zw.
    _material->SetVector("_UvTopLeftRight",
                         Vec4(uvs.TopLeft.x, uvs.TopLeft.y, uvs.TopRight.x, uvs.TopRight.y));
    _material->SetVector("_UvBottomLeftRight", Vec4(uvs.BottomLeft.x, uvs.BottomLeft.y,
                                                    uvs.BottomRight.x, uvs.BottomRight.y));
    UpdateRuntimeDepthTexture(frame, RuntimeDepthKind::Depth, _depthTexture);
  }
  // Bound after the refresh, so the material gets the texture that _depthTexture holds now.
  _material->SetTexture("_CurrentDepthTexture", _depthTexture);
  _material->SetTexture("_RampTexture", RampTexture);
  _material->SetFloat("_CameraViewOpacity", CameraViewOpacity);
  _material->SetFloat("_MaxVisualizationDistance", MaximumVisualizationDistance);
}

void DepthVisualizationEffect::OnRenderImage(RenderTexture& source, RenderTexture& destination) {
  auto* device = GetEngine().Service<IRenderDevice>();
  if (!device) return;
  if (!_material) MakeMaterial();
  UpdateShaderVariables();
  // Pass 0 goes with the material; a null material goes with -1, which copies the image.
  device->Blit(&source, &destination, _material.get(), _material ? 0 : -1);
}

KELVARON_REGISTER_CLASS(DepthVisualizationEffect, [](auto& c) {
  c.Field("DepthVisualizationEffectShader", &DepthVisualizationEffect::DepthVisualizationEffectShader);
  c.Field("RampTexture", &DepthVisualizationEffect::RampTexture);
  c.Field("CameraViewOpacity", &DepthVisualizationEffect::CameraViewOpacity);
  c.Field("MaximumVisualizationDistance", &DepthVisualizationEffect::MaximumVisualizationDistance);
})

}  // namespace kelvaron
