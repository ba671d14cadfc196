#pragma once
// BackgroundToDepthMapEffectController: blends the camera image shown as the background into a
// colour-coded depth map and back ("_Transition" 0 camera image .. 1 depth map), and runs the
// occlusion transition, a front that sweeps through depth while occlusion is switched on or off.
// The occlusion switch is announced through OcclusionChangedEvent: false at the first step of a
// sweep out of occlusion, true at the end of a sweep into it. With a ShadowReceiver, its far limit
// follows the sweep, and (while somebody listens to the event) its renderer is switched on at the
// start of a sweep into occlusion and off at the end of a sweep out of it.
//
// Only one transition runs; a new request stops the running one and starts from the values it
// sets. A sweep stopped before its end leaves the receiver's "_ZWrite" as it found it (0), so an
// interrupted sweep never leaves depth writes on.
//
// Hooks: on start (the receiver's far limit to 0, its material instance taken), every frame (the
// blend values onto BackgroundToDepthMapMaterial), on destroy (depth writes off). Missing optional
// references are skipped.
#include <memory>

#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/typed_event.hpp"

namespace kelvaron {

class Material;
class ShadowReceiverMesh;

// Carries whether occlusion is now on.
using OcclusionChanged = TypedEvent<bool>;

class BackgroundToDepthMapEffectController : public Component {
 public:
  static constexpr float _kTransitionDurationS = 4.0f;
  static constexpr float _kMaxVisualizationDistanceM = 7.0f;
  static constexpr float _kMinVisualizationDistanceM = 0.4f;
  static constexpr float _kFarFadePortion = 0.15f;
  static constexpr float _kHalfTransitionHighlightWidth = 0.15f;
  static constexpr const char* _transitionPropertyName = "_Transition";
  static constexpr const char* _cameraViewOpacityPropertyName = "_CameraViewOpacity";
  static constexpr const char* _maxVisualizationDistancePropertyName = "_MaxVisualizationDistance";
  static constexpr const char* _minVisualizationDistancePropertyName = "_MinVisualizationDistance";
  static constexpr const char* _farFadePortionPropertyName = "_FarFadePortion";
  static constexpr const char* _applyAntiAliasingPropertyName = "_ApplyAntiAliasing";
  static constexpr const char* _halfTransitionHighlightWidtPropertyName =
      "_HalfTransitionHighlightWidth";

  Ref<ShadowReceiverMesh> ShadowReceiver;
  float Transition = 0;
  float CameraViewOpacity = 1;
  std::shared_ptr<Material> BackgroundToDepthMapMaterial;
  OcclusionChanged OcclusionChangedEvent;

  void StartTransitionToDepth();
  void StartTransitionToCamera();
  void ToggleTransition();
  void StartOcclusionEffect();
  void StartNoOcclusionEffect();
  void ToggleOcclusionEffect();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  bool OcclusionOn() const { return _occlusionOn; }
  float ApplyAntiAliasing() const { return _applyAntiAliasing; }
  bool TransitionRunning() const { return _currentSequence.Running(); }

 private:
  void RunTransition(float targetValue);
  Sequence AnimateTransition(float targetValue, float animationTime);
  void SetReceiverDepthWrite(bool on);
  void SetReceiverRendererEnabled(bool enabled);

  float _transitionDurationS = _kTransitionDurationS;
  float _maxVisualizationDistanceM = _kMaxVisualizationDistanceM;
  float _minVisualizationDistanceM = _kMinVisualizationDistanceM;
  float _farFadePortion = _kFarFadePortion;
  float _halfTransitionHighlightWidth = _kHalfTransitionHighlightWidth;
  float _applyAntiAliasing = 0;
  SequenceHandle _currentSequence;
  bool _enableOcclusionTransition = false;
  bool _occlusionOn = false;
  bool _depthWriteOn = false;  // set by the running sweep, cleared when it ends or is stopped
  Material* _shadowReceiverMaterial = nullptr;
};

}  // namespace kelvaron
