#pragma once
// The object viewer: while no model is placed it asks the AR runtime for a horizontal detected
// plane under the centre of the screen (seen from its front) and places the current model there
// (where the centre meets no plane at all, as down a hall, the first point straight below it that
// does, at the heights of kPlaneQueryHeights),
// turned to face the viewer, with "ShadowPlane" under it; the model goes to the interaction
// controller on this object and becomes the depth-from-planes renderer's target. Every frame it
// drives the occlusion effect by the model's distance (transparency, proximity and edge blending
// rise steeply towards 8 m) and feeds the depth quality warnings on this object. The shadow plane
// keeps its size as made relative to the model: when the model is sized for the view (a desk seen
// from close by gets a smaller model), its shadow shrinks or grows with it.
//
// Hooks: start (container "Colliders", the helpers on this object, the button text, the shadow
// plane, the depth-from-planes renderer on the occlusion factory's object; the screen never
// sleeps), every frame, destroy (the container). Missing helpers are skipped.
#include <memory>
#include <vector>

#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class DepthFromPlanes;
class DepthRegionConfidenceWarningsManager;
class ObjectTemplate;
class ObjectViewerInteractionController;
class OcclusionImageEffectFactory;
class SceneObject;
class Text;

class ObjectViewerManager : public Component {
 public:
  std::vector<std::shared_ptr<ObjectTemplate>> ObjectPrefabs;
  Ref<OcclusionImageEffectFactory> OcclusionDistanceEffectFactory;
  Vec2 WorldTransparencyRange{0.0f, 1.0f};
  Vec2 ProximityBlendRange{0.15f, 1.0f};
  Vec2 EdgeBlendRange{5.0f, 20.0f};
  // Screen heights (shares from the bottom) asked for a plane, the centre first.
  static constexpr float kPlaneQueryHeights[] = {0.5f, 0.4f, 0.3f, 0.25f};

  void ResetModel() { ClearModels(); }
  void ClearThenSwitchToNextModel();
  void ToggleOcclusion();
  void RotateModel(float degrees);
  void ClearModels();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The blend parameter for a camera distance: e^(2 d) / 8886111 with d clamped to 0..8 m.
  static float DistanceBlend(float distance);
  SceneObject* PlacedObject() const { return _lastPlacedObject.Get(); }
  bool OcclusionOn() const { return _isOcclusionRenderingOn; }

 private:
  bool GetPlaneHitPosition(Vec3& position, Quat& rotation) const;
  void PlaceModel(const Vec3& placePosition, const Quat& placeRotation);
  void ShowOcclusionButtonText();
  void FitShadowPlaneToModel();

  Ref<DepthRegionConfidenceWarningsManager> _occlusionWarningManager;
  Ref<ObjectViewerInteractionController> _interactionController;
  int _currentPrefabId = 0;
  Ref<SceneObject> _root;
  bool _isOcclusionRenderingOn = true;
  Ref<Text> _toggleOcclusionButtonText;
  Ref<DepthFromPlanes> _depthFromPlanes;
  Ref<SceneObject> _shadowPlane;
  Ref<SceneObject> _lastPlacedObject;
  Vec3 _shadowPlaneScale{1.0f};  // the shadow plane's size as made
  float _placedScaleAsMade = 1;  // the placed model's x scale when it was instantiated
};

}  // namespace kelvaron
