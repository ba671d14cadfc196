/*
 * Runs a waypoint demo in two phases, split by one flag. Until a marker has been dropped, Update
 * places the avatar near the cursor every frame; after that it leaves the avatar alone and the
 * avatar's own controller walks it. Markers are owned through the root container, while the
 * controller keeps its own list of them as targets, so Clear has to empty both.
 */
#include "interaction/avatar_path_controller.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/spawn_container.hpp"
#include "interaction/avatar_controller.hpp"

namespace kelvaron {

void AvatarPathController::Start() {
  // Looked up once, so Andy has to be set before this hook runs.
  if (SceneObject* andy = Andy.Get()) _avatarController = andy->GetComponent<AvatarController>();
  if (!_avatarController) Log::Warning("AvatarPathController: Andy carries no AvatarController");
}

void AvatarPathController::Update() {
  if (_firstWaypointPlaced) return;
  SceneObject* andy = Andy.Get();
  SceneObject* cursor = DepthCursor.Get();
  Camera* camera = Camera::Main(GetEngine());
  if (!andy || !cursor || !camera) return;
  const Vec3 c = cursor->GetTransform().Position();
  const Vec3 toCamera = camera->GetTransform().Position() - c;
  // The offset scales with the avatar, and stays within 30 % of the way to the camera, so the
  // avatar never waits at the lens (a desk seen from 40 cm).
  const float scale = _avatarController ? _avatarController->ViewScale() : 1.0f;
  // At scale 1 and 2 m from the camera this is min(0.9, 0.6) = 0.6 m; at 4 m it is min(0.9, 1.2) =
  // 0.9 m.
  const float offset = std::min(_avatarOffset * scale, 0.3f * glm::length(toCamera));
  andy->GetTransform().SetPosition(c + offset * math::Normalized(toCamera));
}

void AvatarPathController::DropWaypoint() {
  SceneObject* cursor = DepthCursor.Get();
  if (!cursor || !Waypoint) {
    Log::Warning("AvatarPathController: a waypoint needs DepthCursor and Waypoint");
    return;
  }
  if (!_root) _root = CreateSpawnContainer(*this, "Waypoints");
  SceneObject* waypoint = GetEngine().Instantiate(*Waypoint, &_root->GetTransform());
  if (!waypoint) return;
  waypoint->GetTransform().SetPositionAndRotation(
      cursor->GetTransform().Position() + Vec3(0, _waypointYOffset, 0), Quat(1, 0, 0, 0));
  if (AvatarController* avatar = _avatarController.Get()) avatar->AddNewCubeObject(waypoint);
  // Set only once a marker exists, so a failed drop leaves the avatar waiting at the cursor. Clear
  // does not reset it, so the waiting pose does not come back.
  _firstWaypointPlaced = true;
}

// The container itself stays, and later drops reuse it.
void AvatarPathController::Clear() {
  if (SceneObject* root = _root.Get())
    for (Transform* child : root->GetTransform().Children()) GetEngine().Destroy(&child->Object());
  // The markers go at the end of the frame; the avatar must not chase them until then.
  if (AvatarController* avatar = _avatarController.Get()) avatar->ClearTargets();
}

void AvatarPathController::OnDestroy() {
  if (SceneObject* root = _root.Get()) GetEngine().Destroy(root);
}

KELVARON_REGISTER_CLASS(AvatarPathController, [](auto& c) {
  c.Field("DepthCursor", &AvatarPathController::DepthCursor);
  c.Field("Andy", &AvatarPathController::Andy);
  c.Field("Waypoint", &AvatarPathController::Waypoint);
  c.Method("DropWaypoint", &AvatarPathController::DropWaypoint);
  c.Method("Clear", &AvatarPathController::Clear);
})

}  // namespace kelvaron
