/*
 * Moves a sun position in world space and draws its light over the main camera's image.
 * EnableLights sets the path and the clock, Update advances alpha and position and writes them to
 * the material, and OnRenderImage then draws with that material. _initialized links the last two:
 * it is cleared by EnableLights and set at the end of a completed Update, so the material is not
 * used before its properties have been refreshed. The camera's settings are borrowed from the
 * first Update until OnDisable.
 */
#include "effects/depth_motion_lights_controller.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "effects/sun_anchor.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"
#include "interaction/avatar_source.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

const Vec3 DepthMotionLightsController::_sourceOffset{0.0f, 0.25f, -0.4f};
const Vec3 DepthMotionLightsController::_destinationOffset{0.0f, 1.25f, -0.2f};

Transform* DepthMotionLightsController::AvatarTransform(bool logErrors) const {
  // The cast gives null both for an unset field and for a component that is not an AvatarSource,
  // so one test covers both. Update asks without logging, as it would otherwise repeat the error
  // every frame.
  const auto* source = dynamic_cast<const AvatarSource*>(AvatarSceneController.Get());
  if (!source) {
    if (logErrors) Log::Error("Avatar scene controller is not set.");
    return nullptr;
  }
  SceneObject* avatar = source->AvatarObject();
  if (!avatar) {
    if (logErrors) Log::Error("Avatar is not set.");
    return nullptr;
  }
  return &avatar->GetTransform();
}

void DepthMotionLightsController::SetAnchor(Transform* anchor) {
  // Called every frame with the same anchor; the message is for the first time only.
  SceneObject* object = anchor ? &anchor->Object() : nullptr;
  // The flag is needed besides the comparison, because a first anchor that is null would equal the
  // empty reference.
  if (!_anchorLogged || _lightAnchor.Get() != object) Log::Info("Lights anchor set.");
  _anchorLogged = true;
  _lightAnchor = object;
}

void DepthMotionLightsController::EnableLights(bool enableLights) {
  Log::Info("Lights enabled.");
  _initialized = false;
  Transform* avatar = AvatarTransform(true);
  if (!avatar) return;
  SetAnchor(avatar);
  _sunPosition = avatar->TransformPoint(_sourceOffset);
  _sunTargetPosition = avatar->TransformPoint(_destinationOffset);
  SetEnabled(enableLights);
  // Tested after SetEnabled, so the clock restarts only if the component really runs. _startTime
  // lies one second ahead: enabled at 10 s, the light is invisible until 11 s and fully faded in
  // at 12 s.
  if (IsActiveAndEnabled())
    _startTime = static_cast<float>(GetEngine().GetTime().TimeSinceStart()) + _fadeInTime;
}

void DepthMotionLightsController::OnEnable() {
  Camera* camera = Camera::Main(GetEngine());
  // A relay already held is kept, so that the image is not processed twice.
  if (!camera || _relay || &camera->GetObject() == &GetObject()) return;
  _relay = ImageEffectRelay::Attach(camera, [this](RenderTexture& source, RenderTexture& destination) {
    OnRenderImage(source, destination);
  });
}

void DepthMotionLightsController::OnDisable() {
  ImageEffectRelay::Detach(_relay);
  // This also empties the guard, so the next time the component is enabled the camera's settings
  // are taken afresh.
  _settings.Restore();
}

void DepthMotionLightsController::Update() {
  Camera* camera = Camera::Main(GetEngine());
  if (camera) {
    // Must come before the depth mode is changed, or the guard would save the changed mode. Later
    // frames call it without effect.
    _settings.Take(*camera);
    camera->DepthTextureMode = kDepthTextureDepth;
  }
  Transform* avatar = AvatarTransform(false);
  if (!avatar) return;
  SetAnchor(avatar);
  if (!_lightAnchor) return;
  const float now = static_cast<float>(GetEngine().GetTime().TimeSinceStart());
  _globalAlphaValue = std::clamp(now - _startTime, 0.0f, 1.0f);
  // The glide waits until the fade is complete. Each frame covers a fraction of the remaining
  // distance, 0.004 for a frame of 0.02 s, so the sun slows as it nears the target; the clamp
  // keeps a very long frame from overshooting.
  if (now - _startTime > 1.0f) {
    const float k = std::clamp(GetEngine().GetTime().DeltaTime() * 0.2f, 0.0f, 1.0f);
    _sunPosition += (_sunTargetPosition - _sunPosition) * k;
  }
  if (camera && MotionLightsMaterial) {
    _lightAnchorPosition = SunAnchorOnScreen(*camera, *MotionLightsMaterial, _sunPosition);
    SetSunProperties(*MotionLightsMaterial, _lightAnchorPosition, _globalAlphaValue);
  }
  if (!_initialized) Log::Info("Lights initialized in update.");
  _initialized = true;
}

void DepthMotionLightsController::OnRenderImage(RenderTexture& source, RenderTexture& destination) {
  IRenderDevice* device = GetEngine().Service<IRenderDevice>();
  if (!device) return;
  // The relay still expects an image in the destination, so the frame is copied without a material
  // until the light is ready.
  if (!MotionLightsMaterial || !_initialized) {
    device->Blit(&source, &destination, nullptr, -1);
    return;
  }
  if (!_blitLogged) Log::Info("Blit works.");
  _blitLogged = true;
  device->Blit(&source, &destination, MotionLightsMaterial.get(), 0);
}

KELVARON_REGISTER_CLASS(DepthMotionLightsController, [](auto& c) {
  c.Field("MotionLightsMaterial", &DepthMotionLightsController::MotionLightsMaterial);
  c.Field("AvatarSceneController", &DepthMotionLightsController::AvatarSceneController);
  // EnableLights is the only method reachable by name; the hooks are virtual functions, and the
  // relay calls OnRenderImage directly.
  c.Method("EnableLights", &DepthMotionLightsController::EnableLights);
})

}  // namespace kelvaron
