#pragma once
// The avatar scene. Before placement, a tap on a horizontal surface that faces up (a detected plane
// seen from its front, or a feature point with a normal within about 18 degrees of up) places the
// avatar and a ground plane there on an AR anchor, under an unnamed container; walls, ceilings, the
// back of a plane, UI and the bottom PercentageOfScreenWithoutTouches of the screen place nothing.
// After placement every accepted tap raises TouchDetected. Bound to controls: throwing cubes from
// the camera, occlusion and depth-map toggles, hiding the UI, reloading the whole scene, quitting.
//
// Everything it spawns lives in spawn containers of its own scene and goes with the demo; the
// destroy hook also removes them when the controller alone is destroyed.
//
// Hooks: start (camera, UI, collision detector), every frame (back key, sleep timeout, taps),
// destroy.
#include <memory>
#include <vector>

#include "engine/component.hpp"
#include "engine/event.hpp"
#include "engine/ref.hpp"
#include "interaction/avatar_source.hpp"

namespace kelvaron {

class BackgroundToDepthMapEffectController;
class Camera;
class ObjectTemplate;
class SceneObject;
class ToggleOcclusions;
struct ArHit;

class AvatarSceneController : public Component, public AvatarSource {
 public:
  static constexpr float _modelRotation = 180.0f;
  // The screen's sleep timeout while the session is not tracking.
  static constexpr int _notTrackingSleepTimeoutS = 15;

  Ref<Camera> FirstPersonCamera;
  std::shared_ptr<ObjectTemplate> AvatarPrefab;
  std::shared_ptr<ObjectTemplate> GroundPlane;
  std::shared_ptr<ObjectTemplate> Projectile;
  float ProjectileThrust = 5.0f;
  Ref<SceneObject> InteractionUI;
  float PercentageOfScreenWithoutTouches = 0.2f;
  Ref<SceneObject> Avatar;
  bool EnableAvatarManipulation = false;
  std::shared_ptr<ObjectTemplate> CollisionAwareManipulatorPrefab;
  Ref<SceneObject> CollisionDetectorObject;
  Event TouchDetected;
  Ref<kelvaron::ToggleOcclusions> ToggleOcclusions;
  Ref<BackgroundToDepthMapEffectController> DepthEffectController;

  void ToggleOcclusion();
  void ToggleDepth();
  void ThrowProjectile();
  void ResetWholeScene();
  void ToggleUI();
  void DoQuit();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  SceneObject* AvatarObject() const override { return Avatar.Get(); }
  bool AvatarPlaced() const { return _avatarPlaced; }
  SceneObject* SceneContainer() const { return _sceneContainer.Get(); }

 private:
  void HandleTouch();
  void PlaceAvatarScene(const ArHit& hit);

  bool _avatarPlaced = false;
  bool _isDepthShowing = false;
  Ref<SceneObject> _sceneContainer;
  std::vector<Ref<SceneObject>> _thrown;
};

}  // namespace kelvaron
