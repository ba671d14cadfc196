/*
 * Builds one camera-image command buffer at creation and keeps it attached to the main camera
 * while the component is enabled. Camera, renderer and buffer are looked up once, in OnCreate, so
 * OnEnable has something to attach only if that succeeded.
 */
#include "depth/background/background_texture_provider.hpp"

#include "core/log.hpp"
#include "depth/background/background_renderer_lookup.hpp"
#include "depth/background/camera_texture_command_buffer.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/command_buffer.hpp"
#include "engine/rendering/renderer.hpp"

namespace kelvaron {

const std::string BackgroundTextureProvider::BackgroundTexturePropertyName = "_BackgroundTexture";

namespace {
// One event for forward and one for G-buffer rendering, so the copy is hooked in for either path.
constexpr CameraEvent kEvents[] = {CameraEvent::AfterForwardOpaque, CameraEvent::AfterGBuffer};
}  // namespace

void BackgroundTextureProvider::OnCreate() {
  _camera = Camera::Main(GetEngine());
  _backgroundRenderer = FindBackgroundRenderer(GetEngine(), kVimbraBackgroundRendererClass);
  if (!_backgroundRenderer) {
    Log::Error(
        "BackgroundTextureProvider requires VimbraBackgroundRenderer anywhere in the scene.");
    // _commandBuffer stays null from here on, which turns OnEnable and OnDisable into no-ops.
    return;
  }
  _commandBuffer = BuildCameraTextureCommandBuffer(_backgroundRenderer->SharedMaterialPtr(),
                                                   _backgroundTextureID);
}

void BackgroundTextureProvider::OnEnable() {
  if (!_camera || !_commandBuffer) return;
  for (CameraEvent event : kEvents) _camera->AddCommandBuffer(event, _commandBuffer);
}

void BackgroundTextureProvider::OnDisable() {
  if (!_camera || !_commandBuffer) return;
  // Must walk the same events with the same buffer as OnEnable, or a copy would stay attached
  // after disabling.
  for (CameraEvent event : kEvents) _camera->RemoveCommandBuffer(event, _commandBuffer.get());
}

KELVARON_REGISTER_CLASS(BackgroundTextureProvider, [](auto&) {})

}  // namespace kelvaron
