#pragma once
// The avatar: every frame while it has targets it takes one step of BaseSpeed towards the first
// one, finds the ground under that step by marching a vertical probe through the depth map
// (AvatarNavigationHelper), and moves there, smoothed by a PositionFilter on its object when there
// is one. A target within 0.6 m is picked up (destroyed), and the avatar turns to face the camera.
// Targets are chased strictly in order; targets that were destroyed elsewhere are dropped from the
// list, so the avatar stands still or walks on to the live ones.
//
// With EnableAvatarManipulation the avatar moves and turns its parent (a manipulator) instead of
// itself; the turn to the camera always turns the avatar's own object.
//
// Sized by the view: when the avatar's object carries a ScaleToView, its walking speed and the
// reach at which it picks a target up scale with the factor that sets its size (ViewScale), so at
// a desk, where the view makes it a fraction of its room size, it takes that fraction of the
// strides and walks up to its targets instead of taking them from 0.6 m away. Without one both
// stay as set.
//
// Hooks: start (the target list), every frame (the walk). Without a main camera or depth the probe
// finds nothing and the avatar takes the plain straight step.
#include <limits>
#include <vector>

#include "core/math.hpp"
#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class SceneObject;
class Transform;

class AvatarController : public Component {
 public:
  static constexpr float _distanceToPickUp = 0.6f;
  static constexpr float _lookAtCameraRotationDuration = 0.5f;
  static constexpr float _maxAvatarDistanceInMeter = 0.5f;
  static constexpr float _raycastStartOffsetInMeter = 0.5f;
  static constexpr float _raycastEndOffsetInMeter = -1.0f;
  static constexpr float _raycastStepSizeInMeter = 0.02f;
  static constexpr float _maxHeightAbovePawnInMeter = 1.0f;
  static constexpr float _minimumDistanceChange = 0.005f;
  static constexpr float _maxChaseDistanceInMeter = 10.0f;
  // How fast the feet follow the ground's height, in plain steps per step.
  static constexpr float _maxClimbPerStep = 4.0f;

  float BaseSpeed = 0.1f;
  bool EnableAvatarManipulation = false;

  void AddNewCubeObject(SceneObject* cubeObject);
  // Forgets every target (their objects stay).
  void ClearTargets() { _cubeObjects.clear(); }
  std::size_t TargetCount() const { return _cubeObjects.size(); }
  void LookAtCamera();
  void StopLookAtCamera();

  void Start() override;
  void Update() override;

  // The object that walks: the avatar, or its parent with manipulation on.
  Transform& Body() const;
  // The factor by which the view sized the avatar: its ScaleToView's, else 1.
  float ViewScale() const;

 private:
  Sequence LookAtCameraCoroutine();
  void DropDeadTargets();

  Vec3 _guidePosition{-std::numeric_limits<float>::infinity()};
  std::vector<Ref<SceneObject>> _cubeObjects;
};

}  // namespace kelvaron
