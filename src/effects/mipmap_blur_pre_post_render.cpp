/*
 * Redirects a camera into an offscreen texture for the length of one render, then draws the result
 * where the camera would have drawn. SetUp and TearDown bracket the time the component is enabled,
 * while OnPreRender and OnPostRender bracket each render within it. _previousTarget carries the
 * camera's own target from the first render hook to the second, and _rendering tells whether the
 * camera is redirected at the moment.
 */
#include "effects/mipmap_blur_pre_post_render.hpp"

#include <algorithm>

#include "effects/reduced_pass_blit.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_settings.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/scene_object.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

void MipmapBlurPrePostRender::Start() { SetUp(); }

void MipmapBlurPrePostRender::OnEnable() {
  if (Started()) SetUp();  // the first enable comes before start, which sets up
}

void MipmapBlurPrePostRender::OnDisable() { TearDown(); }
void MipmapBlurPrePostRender::OnDestroy() { TearDown(); }

void MipmapBlurPrePostRender::SetUp() {
  _camera = GetComponent<Camera>();
  // Running again while the settings are held would record this component's own values as the
  // camera's originals.
  if (!_camera || _settings.Taken()) return;
  // Must come before the assignments below, which overwrite the values to be put back later.
  _settings.Take(*_camera);
  _camera->DepthTextureMode = kDepthTextureDepth;
  _camera->AllowHdr = false;
  RenderSettings::SetAntiAliasing(_antiAliasing);
  const Input& input = GetEngine().GetInput();
  _renderTexture = std::make_shared<RenderTexture>(std::max(1, input.ScreenWidth()),
                                                   std::max(1, input.ScreenHeight()),
                                                   TextureFormat::RGBA8, _depthBits > 0, true);
  _renderTexture->SetName("Mipmap blur frame");
  _renderTexture->SetAutoGenerateMips(true);
  // Trilinear filtering blends between neighbouring mip levels, so a fractional level such as 2.5
  // gives a smooth change of blur instead of a visible step.
  _renderTexture->SetFilter(FilterMode::Trilinear);
  // Clamping stops samples near one edge from picking up colour from the opposite edge.
  _renderTexture->SetWrap(WrapMode::Clamp);
}

void MipmapBlurPrePostRender::TearDown() {
  // When the component goes between the two render hooks, the camera still points at the blur
  // texture and must get its target back before that texture is released.
  if (_rendering && _camera) _camera->SetTargetTexture(_previousTarget);
  _rendering = false;
  _previousTarget.reset();
  _settings.Restore();
  _renderTexture.reset();
}

void MipmapBlurPrePostRender::OnPreRender() {
  if (!_camera || !_renderTexture) return;
  // Read anew for each render, since the camera's target can change between frames; null stands
  // for the screen.
  _previousTarget = _camera->SharedTargetTexture();
  // The frame must match what it is drawn onto: follow the screen (or target) when it resizes.
  const int width = _previousTarget ? _previousTarget->Width() : GetEngine().GetInput().ScreenWidth();
  const int height =
      _previousTarget ? _previousTarget->Height() : GetEngine().GetInput().ScreenHeight();
  if (width > 0 && height > 0 &&
      (width != _renderTexture->Width() || height != _renderTexture->Height()))
    _renderTexture->Resize(width, height);
  _camera->SetTargetTexture(_renderTexture);
  _rendering = true;
}

void MipmapBlurPrePostRender::OnPostRender() {
  if (!_camera || !_rendering) return;
  // Put back before the checks below, so the camera has its own target again even when there is no
  // device to draw with.
  _camera->SetTargetTexture(_previousTarget);
  _rendering = false;
  IRenderDevice* device = GetEngine().Service<IRenderDevice>();
  if (!device || !_renderTexture) return;
  if (BlurMaterial) BlitWithReducedPass(*device, *_renderTexture, _previousTarget.get(), *BlurMaterial, 0);
  else device->Blit(_renderTexture.get(), _previousTarget.get(), nullptr, -1);
  // Dropped so that this component does not keep a target alive between renders.
  _previousTarget.reset();
}

KELVARON_REGISTER_CLASS(MipmapBlurPrePostRender, [](auto& c) {
  c.Field("BlurMaterial", &MipmapBlurPrePostRender::BlurMaterial);
})

}  // namespace kelvaron
