/*
 * Saves one camera's settings together with the renderer's global anti-aliasing count and later
 * writes both back, with the _taken flag pairing the two calls.
 */
#include "effects/camera_settings_guard.hpp"

#include "engine/rendering/camera.hpp"
#include "engine/rendering/render_settings.hpp"

namespace kelvaron {

void CameraSettingsGuard::Take(Camera& camera) {
  // A repeated call keeps the first snapshot, because by then the camera may carry the effect's
  // own values.
  if (_taken) return;
  _camera = &camera;
  _allowHdr = camera.AllowHdr;
  _depthTextureMode = camera.DepthTextureMode;
  _target = camera.SharedTargetTexture();
  _antiAliasing = RenderSettings::AntiAliasing();
  _taken = true;
}

void CameraSettingsGuard::Restore() {
  if (!_taken) return;
  if (Camera* camera = _camera.Get()) {
    camera->AllowHdr = _allowHdr;
    camera->DepthTextureMode = _depthTextureMode;
    camera->SetTargetTexture(_target);
  }
  // The count belongs to the renderer, so it goes back even when the camera is gone.
  RenderSettings::SetAntiAliasing(_antiAliasing);
  _target.reset();
  _camera = nullptr;
  _taken = false;
}

}  // namespace kelvaron
