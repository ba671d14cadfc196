#pragma once
// Measures how much of a model lies behind real surfaces: every check (CollisionDetectionFps times
// a second) it gathers the model's points in world space (every mesh vertex of the model or of
// ColliderProxy, or the eight corners of their bounds with UseBoundingBox), tests each against the
// depth map with a margin of VertexCollisionThresholdInMeters, and reports the fraction of points
// with depth that lie behind to the CollisionEventInterface on the same object: Trigger above
// CollisionPercentageLowBound, Stop otherwise. A tilted reticle (ReticleTiltChecker) counts as a
// full collision. Points without depth are left out; no point with depth reports 0.
//
// Hooks: start (the feedback component), every frame (the check). Without a collider source the
// check logs "Collider does not exist." and keeps the previous points.
#include <vector>

#include "core/math.hpp"
#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "interaction/collision_results.hpp"

namespace kelvaron {

class CheckReticleOrientation;
class CollisionEventInterface;
class SceneObject;

class ObjectCollisionController : public Component {
 public:
  static constexpr float _lookAtCameraRotationDuration = 0.5f;

  Ref<CheckReticleOrientation> ReticleTiltChecker;
  bool EnableCollisionChecking = true;
  bool UseBoundingBox = false;
  bool UseColliderProxy = false;
  Ref<SceneObject> ColliderProxy;
  float CollisionPercentageLowBound = 0.1f;
  float VertexCollisionThresholdInMeters = 0.12f;
  float CollisionDetectionFps = 10.0f;
  bool CheckReticleUpVector = true;

  void UpdateVerticesList();
  // Every vertex of every mesh in the object and its children, in world space, mesh by mesh.
  static std::vector<Vec3> GetVerticesInChildren(const SceneObject& targetObject);
  static void GetVerticesInChildren(const SceneObject& targetObject, std::vector<Vec3>& out);
  // The fraction of the current point list behind real surfaces (the argument is unused: the
  // points are already in world space).
  float TestCollisionOnMesh(const Vec3& targetWorldPosition);
  CollisionResults TestCollisionOnVertex(const Vec3& targetWorldPosition) const;
  void LookAtCamera();
  void StopLookAtCamera();

  void Start() override;
  void Update() override;

  // The check itself, also for tests: rebuilds the points and reports the fraction.
  float RunCheck();
  const std::vector<Vec3>& SelectedVertices() const { return _selectedVerticesList; }
  float LastFraction() const { return _lastFraction; }

 private:
  Sequence LookAtCameraCoroutine();

  std::vector<Vec3> _selectedVerticesList;
  Ref<CollisionEventInterface> _collisionEvent;
  double _lastCollisionCheckTimestamp = 0;
  bool _checked = false;
  float _lastFraction = 0.0f;
};

}  // namespace kelvaron
