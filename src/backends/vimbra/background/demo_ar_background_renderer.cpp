/*
 * Blits the camera texture through a background material into a screen image and publishes that
 * image as a global texture. OnEnable records the blit in a command buffer and attaches it to the
 * camera ahead of the opaque pass; LateUpdate keeps the attachment, image size and display UVs
 * current. LateUpdate needs the material that OnEnable makes.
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

// The 2 by 2 size only lasts until LateUpdate finds a camera with a non-zero size.
DemoARBackgroundRenderer::DemoARBackgroundRenderer()
    : screenImage_(std::make_shared<RenderTexture>(2, 2, TextureFormat::RGBA8, false)),
      copy_(std::make_shared<CommandBuffer>("Demo background camera image")) {
  screenImage_->SetName("Demo background camera image");
  screenImage_->SetWrap(WrapMode::Clamp);
}

void DemoARBackgroundRenderer::OnEnable() {
  // Recorded once: OnDisable detaches the buffer without clearing it, so recording on every enable
  // would pile up blits.
  if (!plain_) {
    plain_ = CreateBackgroundMaterial();
    plain_->SetMainTexture(CameraTexture());
    copy_->Blit(CameraTexture(), screenImage_, plain_);
  }
  if (Camera* camera = GetComponent<Camera>())
    camera->AddCommandBuffer(CameraEvent::BeforeForwardOpaque, copy_);
}

void DemoARBackgroundRenderer::OnDisable() {
  if (Camera* camera = GetComponent<Camera>())
    camera->RemoveCommandBuffer(CameraEvent::BeforeForwardOpaque, copy_.get());
}

void DemoARBackgroundRenderer::LateUpdate() {
  VimbraBackgroundRenderer::LateUpdate();
  if (Camera* camera = GetComponent<Camera>()) {
    // Also for a camera added after this renderer was enabled; adding again changes nothing.
    camera->AddCommandBuffer(CameraEvent::BeforeForwardOpaque, copy_);
    // A zero-sized camera leaves the image as it was. Otherwise the same texture object is
    // resized, so the recorded blit and the global name need no new target.
    const int width = camera->PixelWidth(), height = camera->PixelHeight();
    if (width > 0 && height > 0 &&
        (screenImage_->Width() != width || screenImage_->Height() != height))
      screenImage_->Resize(width, height);
  }
  if (const IArSession* session = GetEngine().Service<IArSession>())
    SetDisplayUvs(*plain_, session->Frame().GetDisplayUvs());
  if (IRenderDevice* device = GetEngine().Service<IRenderDevice>())
    device->SetGlobalTexture(kCameraImageTextureName, screenImage_);
}

KELVARON_REGISTER_CLASS(DemoARBackgroundRenderer,
                        [](auto& c) { c.template Base<VimbraBackgroundRenderer>(); })

}  // namespace kelvaron
