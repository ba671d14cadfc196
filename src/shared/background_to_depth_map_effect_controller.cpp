/*
 * Runs timed sweeps of Transition between 0 and 1. A start method sets the mode flag and the
 * sweep's starting values, then calls RunTransition, which replaces any running sweep with a new
 * AnimateTransition sequence. That sequence advances Transition once per frame, while Update
 * copies it with the other settings to the material, so the two meet only through the fields.
 * Occlusion sweeps also drive the receiver's mesh distance and, when the event has listeners, its
 * depth writes, through the material pointer taken in Start.
 */
#include "shared/background_to_depth_map_effect_controller.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "shared/shadow_receiver_mesh.hpp"

namespace kelvaron {

void BackgroundToDepthMapEffectController::Start() {
  if (!ShadowReceiver) return;
  ShadowReceiver->MaximumMeshDistance = 0;
  if (auto* renderer = ShadowReceiver->GetComponent<MeshRenderer>())
    _shadowReceiverMaterial = renderer->GetMaterial();
}

void BackgroundToDepthMapEffectController::Update() {
  Material* m = BackgroundToDepthMapMaterial.get();
  if (!m) return;
  m->SetFloat(_transitionPropertyName, Transition);
  m->SetFloat(_cameraViewOpacityPropertyName, CameraViewOpacity);
  m->SetFloat(_maxVisualizationDistancePropertyName, _maxVisualizationDistanceM);
  m->SetFloat(_minVisualizationDistancePropertyName, _minVisualizationDistanceM);
  m->SetFloat(_farFadePortionPropertyName, _farFadePortion);
  m->SetFloat(_halfTransitionHighlightWidtPropertyName, _halfTransitionHighlightWidth);
  m->SetFloat(_applyAntiAliasingPropertyName, _applyAntiAliasing);
}

void BackgroundToDepthMapEffectController::OnDestroy() {
  SetReceiverDepthWrite(false);
}

void BackgroundToDepthMapEffectController::StartTransitionToDepth() {
  _enableOcclusionTransition = false;
  // Set before RunTransition because AnimateTransition takes its starting point from Transition;
  // the new sweep therefore begins at 0 even when another was half done.
  Transition = 0;
  CameraViewOpacity = 0;
  // Flips between 0 and 1 on each sweep towards depth: first 1, then 0, then 1 again.
  _applyAntiAliasing = 1 - _applyAntiAliasing;
  RunTransition(1);
}

void BackgroundToDepthMapEffectController::StartTransitionToCamera() {
  _enableOcclusionTransition = false;
  Transition = 1;
  CameraViewOpacity = 0;
  RunTransition(0);
}

void BackgroundToDepthMapEffectController::ToggleTransition() {
  // Goes by the current blend, so a call at 0.3 during a sweep towards the camera image restarts
  // from 0 towards depth.
  if (Transition < 0.5f) StartTransitionToDepth();
  else StartTransitionToCamera();
}

void BackgroundToDepthMapEffectController::StartOcclusionEffect() {
  _enableOcclusionTransition = true;
  _occlusionOn = true;
  Transition = 0;
  CameraViewOpacity = 1;
  if (ShadowReceiver) ShadowReceiver->MaximumMeshDistance = 0;
  RunTransition(1);
}

void BackgroundToDepthMapEffectController::StartNoOcclusionEffect() {
  _enableOcclusionTransition = true;
  _occlusionOn = false;
  Transition = 1;
  CameraViewOpacity = 1;
  if (ShadowReceiver) ShadowReceiver->MaximumMeshDistance = _maxVisualizationDistanceM;
  RunTransition(0);
}

void BackgroundToDepthMapEffectController::ToggleOcclusionEffect() {
  // Goes by the flag, which the start methods set at once, so toggling in mid-sweep reverses the
  // direction.
  if (_occlusionOn) StartNoOcclusionEffect();
  else StartOcclusionEffect();
}

void BackgroundToDepthMapEffectController::RunTransition(float targetValue) {
  if (_currentSequence.Running()) {
    StopSequence(_currentSequence);
    // The stopped sweep never reached its end, where depth writes go off again.
    SetReceiverDepthWrite(false);
  }
  _currentSequence = StartSequence(AnimateTransition(targetValue, _transitionDurationS));
}

void BackgroundToDepthMapEffectController::SetReceiverDepthWrite(bool on) {
  _depthWriteOn = on;
  // The material pointer stays null when Start found no receiver or renderer; the flag above is
  // then still recorded, but no material changes.
  if (_shadowReceiverMaterial && ShadowReceiver) _shadowReceiverMaterial->SetInt("_ZWrite", on);
}

void BackgroundToDepthMapEffectController::SetReceiverRendererEnabled(bool enabled) {
  if (!ShadowReceiver) return;
  if (auto* renderer = ShadowReceiver->GetComponent<MeshRenderer>()) renderer->SetEnabled(enabled);
}

Sequence BackgroundToDepthMapEffectController::AnimateTransition(float targetValue,
                                                                 float animationTime) {
  if (_enableOcclusionTransition && OcclusionChangedEvent.HasListeners()) {
    SetReceiverDepthWrite(true);
    if (!_occlusionOn) OcclusionChangedEvent.Invoke(false);
    else SetReceiverRendererEnabled(true);
  }
  const float start = Transition;
  float t = 0;
  // Keeps the divisor below positive even for a zero or negative duration.
  const float duration = std::max(animationTime, 1e-6f);
  while (t < 1) {
    // With the default 4 s, one second into a sweep from 1 to 0 has t = 0.25, so Transition is
    // 0.75 and the mesh distance 7 * 0.75 = 5.25 m.
    Transition = start + (targetValue - start) * std::clamp(t, 0.0f, 1.0f);
    if (_enableOcclusionTransition && ShadowReceiver)
      ShadowReceiver->MaximumMeshDistance = _maxVisualizationDistanceM * Transition;
    co_await NextFrame{};
    t += GetEngine().GetTime().DeltaTime() / duration;
  }
  // The loop ends once t reaches 1 without storing a value for it, so the exact target is written
  // here.
  Transition = targetValue;
  // Depth map blends end here, and so do occlusion sweeps without listeners, whose renderer and
  // depth writes were not switched on above.
  if (!_enableOcclusionTransition || !OcclusionChangedEvent.HasListeners()) co_return;
  SetReceiverDepthWrite(false);
  if (_occlusionOn) OcclusionChangedEvent.Invoke(true);
  else SetReceiverRendererEnabled(false);
}

KELVARON_REGISTER_CLASS(BackgroundToDepthMapEffectController, [](auto& c) {
  c.Field("ShadowReceiver", &BackgroundToDepthMapEffectController::ShadowReceiver);
  c.Field("Transition", &BackgroundToDepthMapEffectController::Transition);
  c.Field("CameraViewOpacity", &BackgroundToDepthMapEffectController::CameraViewOpacity);
  c.Field("BackgroundToDepthMapMaterial",
          &BackgroundToDepthMapEffectController::BackgroundToDepthMapMaterial);
  c.Method("StartTransitionToDepth", &BackgroundToDepthMapEffectController::StartTransitionToDepth);
  c.Method("StartTransitionToCamera",
           &BackgroundToDepthMapEffectController::StartTransitionToCamera);
  c.Method("ToggleTransition", &BackgroundToDepthMapEffectController::ToggleTransition);
  c.Method("StartOcclusionEffect", &BackgroundToDepthMapEffectController::StartOcclusionEffect);
  c.Method("StartNoOcclusionEffect",
           &BackgroundToDepthMapEffectController::StartNoOcclusionEffect);
  c.Method("ToggleOcclusionEffect", &BackgroundToDepthMapEffectController::ToggleOcclusionEffect);
})

}  // namespace kelvaron
