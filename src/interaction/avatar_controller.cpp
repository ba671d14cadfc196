#include "interaction/avatar_controller.hpp"

#include <algorithm>
#include <cmath>

#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "filters/position_filter.hpp"
#include "interaction/avatar_navigation_helper.hpp"
#include "interaction/look_at_camera_turn.hpp"
#include "interaction/scale_to_view.hpp"

namespace kelvaron {

void AvatarController::Start() {
  _cubeObjects.reserve(8);
}

Transform& AvatarController::Body() const {
  Transform& own = GetTransform();
  if (EnableAvatarManipulation && own.Parent()) return *own.Parent();
  return own;
}

float AvatarController::ViewScale() const {
  const auto* view = GetComponent<ScaleToView>();
  return view ? view->Factor() : 1.0f;
}

void AvatarController::AddNewCubeObject(SceneObject* cubeObject) {
  if (cubeObject) _cubeObjects.emplace_back(cubeObject);
}

void AvatarController::DropDeadTargets() {
  // A target destroyed elsewhere (cleared waypoints) reads as absent, or is on its way out.
  while (!_cubeObjects.empty()) {
    SceneObject* t = _cubeObjects.front().Get();
    if (t && !t->IsDestroyPending()) break;
    _cubeObjects.erase(_cubeObjects.begin());
  }
}

void AvatarController::Update() {
  DropDeadTargets();
  if (_cubeObjects.empty()) return;
  SceneObject* targetObject = _cubeObjects.front().Get();
  Transform& body = Body();
  const Vec3 t = targetObject->GetTransform().Position();
  const float scale = ViewScale();
  const float s = BaseSpeed * scale * GetEngine().GetTime().DeltaTime();
  Vec3& g = _guidePosition;

  const Vec3 bodyPosition = body.Position();
  if (!(glm::distance(bodyPosition, g) <= _maxAvatarDistanceInMeter)) g = bodyPosition;

  const Vec3 lookTarget(t.x, bodyPosition.y, t.z);
  if (glm::distance(lookTarget, bodyPosition) > 1e-5f) body.LookAt(lookTarget, Vec3(0, 1, 0));

  const Vec3 c = math::MoveTowards(g, t, s);
  Vec3 q = AvatarNavigationHelper::RaycastDepth(
      DepthSource::DepthArray(), c + Vec3(0, _raycastStartOffsetInMeter, 0),
      c + Vec3(0, _raycastEndOffsetInMeter, 0), _raycastStepSizeInMeter);
  if (!AvatarNavigationHelper::IsHit(q)) q = c;
  q.y = std::min(q.y, t.y + _maxHeightAbovePawnInMeter);
  // The ground step walks the plain step's way and follows the ground's height. Moving towards
  // q with the plain step's length alone would spend that length on the height changes that
  // depth noise and the probe's 2 cm grid bring every frame (the avatar then crawls), and a fixed
  // 5 mm stuck limit is longer than any step at phone frame rates (the ground would never be
  // followed). The height follows at up to _maxClimbPerStep plain steps per frame.
  Vec3 n = c;
  n.y = math::MoveTowards(g.y, q.y, _maxClimbPerStep * s);
  g = n;

  Vec3 position = g;
  if (auto* filter = GetComponent<PositionFilter>()) position = filter->Filter(position);
  body.SetPosition(position);

  if (glm::distance(position, t) < _distanceToPickUp * scale || t.y < -_maxChaseDistanceInMeter) {
    _cubeObjects.erase(_cubeObjects.begin());
    GetEngine().Destroy(targetObject);
    LookAtCamera();
  }
}

void AvatarController::LookAtCamera() {
  StopLookAtCamera();
  StartSequence(LookAtCameraCoroutine(), "LookAtCameraCoroutine");
}

void AvatarController::StopLookAtCamera() {
  StopSequence("LookAtCameraCoroutine");
}

Sequence AvatarController::LookAtCameraCoroutine() {
  Camera* camera = Camera::Main(GetEngine());
  if (!camera) co_return;
  Transform& own = GetTransform();
  const auto turn = LookAtCameraTurn::Toward(own.Rotation(), own.Position(),
                                             camera->GetTransform().Position(),
                                             _lookAtCameraRotationDuration);
  if (!turn) co_return;
  for (float elapsed = 0.0f;; elapsed += GetEngine().GetTime().DeltaTime()) {
    own.SetRotation(turn->At(elapsed));
    if (turn->Done(elapsed)) co_return;
    co_await EndOfFrame{};
  }
}

KELVARON_REGISTER_CLASS(AvatarController, [](auto& c) {
  c.Field("BaseSpeed", &AvatarController::BaseSpeed);
  c.Field("EnableAvatarManipulation", &AvatarController::EnableAvatarManipulation);
})

}  // namespace kelvaron
