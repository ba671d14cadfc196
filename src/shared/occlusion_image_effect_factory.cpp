/*
 * Adds the occlusion effect to a camera and forwards later setting changes to it. OnCreate settles
 * on the camera and remembers the effect it made, for OnDestroy; the setters look the effect up on
 * that camera at each call. Most of them just write a field that the effect's Update reads, while
 * a new depth texture is handed over at once.
 */
#include "shared/occlusion_image_effect_factory.hpp"

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/shader.hpp"
#include "engine/scene_object.hpp"
#include "shared/occlusion_image_effect.hpp"

namespace kelvaron {

void OcclusionImageEffectFactory::OnCreate() {
  // The main camera is only a fallback. It is stored in TargetCamera because Effect() searches
  // there.
  if (!TargetCamera) TargetCamera = Camera::Main(GetEngine());
  if (!TargetCamera) {
    Log::Error("No camera found to apply the occlusion image effect.");
    // TargetCamera is still empty here, so Effect() returns null and the setters do nothing.
    SetEnabled(false);
    return;
  }
  _effect = TargetCamera->GetObject().AddComponent<OcclusionImageEffect>(
      OcclusionShader, BlurShader, OcclusionOffset);
}

void OcclusionImageEffectFactory::OnDestroy() {
  // Destroys only the effect made in OnCreate, not whichever one Effect() would find on the
  // camera.
  if (_effect) GetEngine().Destroy(_effect.Get());
}

OcclusionImageEffect* OcclusionImageEffectFactory::Effect() const {
  return TargetCamera ? TargetCamera->GetComponent<OcclusionImageEffect>() : nullptr;
}

void OcclusionImageEffectFactory::SetOcclusionEnabled(bool enabled) {
  if (auto* effect = Effect()) effect->OcclusionEnabled = enabled;
}

void OcclusionImageEffectFactory::SetWorldTransparency(float transparency) {
  // Sets the target strength. Raising it fades up; lowering it from 1 to 0.4 takes hold in the
  // next Update, where StepStrength clamps to 0.4.
  if (auto* effect = Effect()) effect->OcclusionTransparency = transparency;
}

void OcclusionImageEffectFactory::SetProximityBlending(float proximityBlend) {
  if (auto* effect = Effect()) effect->TransitionSize = proximityBlend;
}

void OcclusionImageEffectFactory::SetEdgeBlending(float edgeBlend) {
  // The size before down-sampling: 30 reaches the blur as 15 when BlurDownsample is 2.
  if (auto* effect = Effect()) effect->BlurSize = edgeBlend;
}

void OcclusionImageEffectFactory::SetDepthTexture(std::shared_ptr<Texture> texture) {
  if (auto* effect = Effect()) effect->SetDepthTexture(std::move(texture));
}

KELVARON_REGISTER_CLASS(OcclusionImageEffectFactory, [](auto& c) {
  c.Field("TargetCamera", &OcclusionImageEffectFactory::TargetCamera);
  c.Field("OcclusionShader", &OcclusionImageEffectFactory::OcclusionShader);
  c.Field("BlurShader", &OcclusionImageEffectFactory::BlurShader);
  c.Field("OcclusionOffset", &OcclusionImageEffectFactory::OcclusionOffset);
  c.Method("SetOcclusionEnabled", &OcclusionImageEffectFactory::SetOcclusionEnabled);
  c.Method("SetWorldTransparency", &OcclusionImageEffectFactory::SetWorldTransparency);
  c.Method("SetProximityBlending", &OcclusionImageEffectFactory::SetProximityBlending);
  c.Method("SetEdgeBlending", &OcclusionImageEffectFactory::SetEdgeBlending);
})

}  // namespace kelvaron
