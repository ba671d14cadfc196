/*
 * Picks a background renderer at start, the plain one first and the demo one as fallback, records
 * the camera copy from its material and attaches it to the main camera. OnEnable and OnDisable
 * then add and remove that same buffer.
 */
#include "depth/background/demo_background_provider.hpp"

#include "core/log.hpp"
#include "depth/background/background_renderer_lookup.hpp"
#include "depth/background/camera_texture_command_buffer.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/command_buffer.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/renderer.hpp"

namespace kelvaron {

const std::string DemoBackgroundProvider::BackgroundTexturePropertyName = "_BackgroundTexture";

namespace {
// Attach and OnDisable share this list, so what one adds the other removes.
constexpr CameraEvent kEvents[] = {CameraEvent::BeforeForwardOpaque, CameraEvent::BeforeGBuffer};
}  // namespace

void DemoBackgroundProvider::Start() {
  _camera = Camera::Main(GetEngine());
  _backgroundRenderer = FindBackgroundRenderer(GetEngine(), kVimbraBackgroundRendererClass);
  Renderer* chosen = _backgroundRenderer.Get();
  if (!chosen) {
    // Set before the fallback lookup, so the flag stays true even if the demo renderer is not
    // found either.
    _useDemoRenderer = true;
    _demoRenderer = FindBackgroundRenderer(GetEngine(), kDemoBackgroundRendererClass);
    if (!_demoRenderer) {
      Log::Error(
          "DemoBackgroundProvider requires VimbraBackgroundRenderer orDemoARBackgroundRenderer "
          "anywhere in the scene.");
      return;
    }
    Log::Info("DemoARBackgroundRenderer loaded.");
    chosen = _demoRenderer.Get();
  } else {
    Log::Info("VimbraTextureProvider loaded.");
  }
  // A null material still yields a buffer, one that publishes the target without copying into it;
  // the log line below therefore depends on the material.
  const std::shared_ptr<Material>& material = chosen->SharedMaterialPtr();
  _commandBuffer = BuildCameraTextureCommandBuffer(material, _backgroundTextureID);
  if (material) Log::Info("BackgroundTextureProvider material blited.");
  // Start attaches by itself because an OnEnable that ran earlier found no buffer and returned
  // without doing anything.
  Attach();
}

void DemoBackgroundProvider::Attach() {
  if (!_camera || !_commandBuffer) return;
  for (CameraEvent event : kEvents) _camera->AddCommandBuffer(event, _commandBuffer);
}

void DemoBackgroundProvider::OnEnable() {
  Attach();
}

void DemoBackgroundProvider::OnDisable() {
  if (!_camera || !_commandBuffer) return;
  for (CameraEvent event : kEvents) _camera->RemoveCommandBuffer(event, _commandBuffer.get());
}

KELVARON_REGISTER_CLASS(DemoBackgroundProvider, [](auto&) {})

}  // namespace kelvaron
