/*
 * Copies the camera image, drawn with a plain background material, into a render texture that
 * follows the camera's pixel size. The copy is a command buffer recorded once and attached to the
 * camera while the component is enabled. Each frame the base class first loads the image and feeds
 * the swappable shared material; LateUpdate then brings the copy's size and display UVs up to date
 * and publishes the texture globally.
 */
#include "backends/vimbra/background/demo_ar_background_renderer.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/command_buffer.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_texture.hpp"
#include "platform/ar/ar_session.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

const char* const DemoARBackgroundRenderer::kCameraImageTextureName = "_DemoBackgroundCameraImage";

DemoARBackgroundRenderer::DemoARBackgroundRenderer()
    : _screenImage(std::make_shared<RenderTexture>(2, 2, TextureFormat::RGBA8, false)),
      _copy(std::make_shared<CommandBuffer>("Demo background camera image")) {
  _screenImage->SetName("Demo background camera image");
  _screenImage->SetWrap(WrapMode::Clamp);
}

void DemoARBackgroundRenderer::OnEnable() {
  // Runs on the first enable only: the blit is recorded against objects that are kept for good,
  // and LateUpdate changes their size and UVs in place.
  if (!_plain) {
    _plain = CreateBackgroundMaterial();
    _plain->SetMainTexture(CameraTexture());
    _copy->Blit(CameraTexture(), _screenImage, _plain);
  }
  if (Camera* camera = GetComponent<Camera>())
    camera->AddCommandBuffer(CameraEvent::BeforeForwardOpaque, _copy);
}

void DemoARBackgroundRenderer::OnDisable() {
  if (Camera* camera = GetComponent<Camera>())
    camera->RemoveCommandBuffer(CameraEvent::BeforeForwardOpaque, _copy.get());
}

void DemoARBackgroundRenderer::LateUpdate() {
  VimbraBackgroundRenderer::LateUpdate();
  if (Camera* camera = GetComponent<Camera>()) {
    // Also for a camera added after this renderer was enabled; adding again changes nothing.
    camera->AddCommandBuffer(CameraEvent::BeforeForwardOpaque, _copy);
    const int width = camera->PixelWidth(), height = camera->PixelHeight();
    // An empty view keeps the last size, since a texture needs at least one pixel.
    if (width > 0 && height > 0 &&
        (_screenImage->Width() != width || _screenImage->Height() != height))
      _screenImage->Resize(width, height);
  }
  // The base class updates only the shared material, so the private one needs its UVs set here.
  // OnEnable must have run first, as it creates _plain.
  if (const IArSession* session = GetEngine().Service<IArSession>())
    SetDisplayUvs(*_plain, session->Frame().GetDisplayUvs());
  if (IRenderDevice* device = GetEngine().Service<IRenderDevice>())
    device->SetGlobalTexture(kCameraImageTextureName, _screenImage);
}

KELVARON_REGISTER_CLASS(DemoARBackgroundRenderer,
                        [](auto& c) { c.template Base<VimbraBackgroundRenderer>(); })

}  // namespace kelvaron
