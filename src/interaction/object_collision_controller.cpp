/*
 * Runs a rate-limited check that turns the model into world-space points, compares them with the
 * real depth and passes the resulting fraction to the feedback component. The point list is the
 * shared state: UpdateVerticesList fills it and TestCollisionOnMesh reads it, so RunCheck calls
 * them in that order. For the whole list the depth test goes through DepthPointTester, which is
 * set up anew on each call, while TestCollisionOnVertex tests a single point by itself.
 * Separately, LookAtCamera runs a sequence that turns the object to face the viewer.
 */
#include "interaction/object_collision_controller.hpp"

#include <cmath>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "depth/utilities.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "interaction/check_reticle_orientation.hpp"
#include "interaction/collision_event_interface.hpp"
#include "interaction/look_at_camera_turn.hpp"

namespace kelvaron {

void ObjectCollisionController::Start() {
  _collisionEvent = GetComponent<CollisionEventInterface>();
}

void ObjectCollisionController::Update() {
  if (!EnableCollisionChecking) return;
  // At most CollisionDetectionFps checks a second (the interval is in seconds).
  const double now = GetEngine().GetTime().TimeSinceStart();
  // A rate of 10 gives 0.1 s between checks; a zero or negative rate gives 0, so a check runs in
  // each frame whose time has advanced.
  const double interval = CollisionDetectionFps > 0 ? 1.0 / CollisionDetectionFps : 0.0;
  // The flag lets the first check through at once, since the timestamp starts at 0 and would
  // otherwise hold it back early in the run.
  if (_checked && now - _lastCollisionCheckTimestamp <= interval) return;
  _checked = true;
  _lastCollisionCheckTimestamp = now;
  RunCheck();
}

float ObjectCollisionController::RunCheck() {
  UpdateVerticesList();
  float fraction = TestCollisionOnMesh(GetTransform().Position());
  // The tilt replaces the measured fraction, so it reports a full collision even when no point had
  // depth.
  if (CheckReticleUpVector)
    if (CheckReticleOrientation* tilt = ReticleTiltChecker.Get(); tilt && tilt->ReticleTilted())
      fraction = 1.0f;
  _lastFraction = fraction;
  if (CollisionEventInterface* feedback = _collisionEvent.Get()) {
    // A fraction equal to the bound counts as Stop, and one of the two calls goes out on every
    // check, not just when the result changes.
    if (fraction > CollisionPercentageLowBound)
      feedback->Trigger(&GetObject(), fraction);
    else
      feedback->Stop(&GetObject(), fraction);
  }
  return fraction;
}

void ObjectCollisionController::UpdateVerticesList() {
  const SceneObject* source = UseColliderProxy ? ColliderProxy.Get() : &GetObject();
  if (!source) {
    Log::Error("Collider does not exist.");
    return;
  }
  if (UseBoundingBox) {
    _selectedVerticesList.clear();
    for (const Vec3& corner : Utilities::GetBoundingBoxVertices(*source))
      _selectedVerticesList.push_back(source->GetTransform().TransformPoint(corner));
    return;
  }
  GetVerticesInChildren(*source, _selectedVerticesList);
}

std::vector<Vec3> ObjectCollisionController::GetVerticesInChildren(const SceneObject& targetObject) {
  std::vector<Vec3> out;
  GetVerticesInChildren(targetObject, out);
  return out;
}

void ObjectCollisionController::GetVerticesInChildren(const SceneObject& targetObject,
                                                      std::vector<Vec3>& out) {
  out.clear();
  for (MeshFilter* filter : targetObject.GetComponentsInChildren<MeshFilter>(true)) {
    const Mesh* mesh = filter->GetMesh();
    if (!mesh || !mesh->IsReadable()) continue;
    const Mat4 toWorld = filter->GetTransform().LocalToWorldMatrix();
    for (const Vec3& v : mesh->Vertices()) out.push_back(math::MultiplyPoint3x4(toWorld, v));
  }
}

CollisionResults ObjectCollisionController::TestCollisionOnVertex(
    const Vec3& targetWorldPosition) const {
  Camera* camera = Camera::Main(GetEngine());
  if (!camera) return CollisionResults::InvalidDepth;
  const Vec3 screen = camera->WorldToScreenPoint(targetWorldPosition);
  const Vec2 size = GetEngine().GetInput().ScreenSize();
  if (screen.z <= 0.0f || size.x <= 0 || size.y <= 0) return CollisionResults::InvalidDepth;
  const Vec2 uv = DepthSource::ScreenToDepthUV(Vec2(screen.x / size.x, screen.y / size.y));
  const float d = DepthSource::GetDepthFromUV(uv, DepthSource::DepthArray());
  if (d == 0.0f) return CollisionResults::InvalidDepth;
  // With the margin at 0.12 m and a surface at 1.00 m, a point at 1.10 m is still clear and one at
  // 1.15 m has collided.
  return screen.z > d + VertexCollisionThresholdInMeters ? CollisionResults::Collided
                                                         : CollisionResults::NoCollision;
}

namespace {

// The per-point test of TestCollisionOnVertex for many points at once: the camera's matrices, the
// display corners and the depth array are read once, not once per point. Results are the same.
class DepthPointTester {
 public:
  DepthPointTester(Engine& engine, float margin) : _margin(margin) {
    _camera = Camera::Main(engine);
    // Without a camera the depth pointer stays null; Test checks the camera first and so never
    // reads through it.
    if (!_camera) return;
    _worldToCamera = _camera->WorldToCameraMatrix();
    _projection = _camera->ProjectionMatrix();
    _pixels = Vec2(static_cast<float>(_camera->PixelWidth()), static_cast<float>(_camera->PixelHeight()));
    _screen = engine.GetInput().ScreenSize();
    // ScreenToDepthUV is bilinear in the screen UV: its four corners give it everywhere.
    _c00 = DepthSource::ScreenToDepthUV(Vec2(0, 0));
    _c10 = DepthSource::ScreenToDepthUV(Vec2(1, 0));
    _c01 = DepthSource::ScreenToDepthUV(Vec2(0, 1));
    _c11 = DepthSource::ScreenToDepthUV(Vec2(1, 1));
    _depth = &DepthSource::DepthArray();
    // A size of zero makes Test answer InvalidDepth for every point while the depth source is not
    // initialised.
    _size = DepthSource::Initialized() ? Vec2i(DepthSource::DepthWidth(), DepthSource::DepthHeight())
                                       : Vec2i(0);
  }

  CollisionResults Test(const Vec3& p) const {
    if (!_camera || _size.x <= 0 || _screen.x <= 0 || _screen.y <= 0)
      return CollisionResults::InvalidDepth;
    const Vec3 view = math::MultiplyPoint3x4(_worldToCamera, p);
    const Vec4 clip = _projection * Vec4(view, 1.0f);
    // The divide happens before the test for points behind the camera, so a w near zero must be
    // replaced here.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const float sx = ((clip.x / w) * 0.5f + 0.5f) * _pixels.x;
    const float sy = ((clip.y / w) * 0.5f + 0.5f) * _pixels.y;
    if (view.z <= 0.0f) return CollisionResults::InvalidDepth;
    // A point off the screen is clamped to the nearest edge and compared with the depth there, not
    // left out.
    const float u = Clamp01OrZero(sx / _screen.x), v = Clamp01OrZero(sy / _screen.y);
    const Vec2 top = _c00 + (_c10 - _c00) * u;
    const Vec2 bottom = _c01 + (_c11 - _c01) * u;
    const Vec2 uv = top + (bottom - top) * v;
    // Scaling by the size minus one maps a UV of 1 to the last pixel: with 160 columns, 0.5 gives
    // 79.5, cut to 79, and 1 gives 159.
    const int x = static_cast<int>(static_cast<float>(_size.x - 1) * uv.x);
    const int y = static_cast<int>(static_cast<float>(_size.y - 1) * uv.y);
    // The clamp was applied to the screen UV, not to the depth UV, so the pixel still needs its
    // own range check.
    if (x < 0 || x >= _size.x || y < 0 || y >= _size.y) return CollisionResults::InvalidDepth;
    const std::size_t index = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * _size.x;
    if (index >= _depth->size() || (*_depth)[index] == 0) return CollisionResults::InvalidDepth;
    const float d = static_cast<float>((*_depth)[index]) * DepthSource::MillimeterToMeter;
    return view.z > d + _margin ? CollisionResults::Collided : CollisionResults::NoCollision;
  }

 private:
  static float Clamp01OrZero(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

  float _margin;
  Camera* _camera = nullptr;
  Mat4 _worldToCamera{1.0f}, _projection{1.0f};
  Vec2 _pixels{0.0f}, _screen{0.0f};
  Vec2 _c00{0.0f}, _c10{0.0f}, _c01{0.0f}, _c11{0.0f};
  const std::vector<std::int16_t>* _depth = nullptr;
  Vec2i _size{0};
};

}  // namespace

float ObjectCollisionController::TestCollisionOnMesh(const Vec3&) {
  const DepthPointTester tester(GetEngine(), VertexCollisionThresholdInMeters);
  // Points without depth leave both counts alone: of 8 corners with 2 lacking depth and 3 behind,
  // the result is 3 / 6 = 0.5.
  int valid = 0, hits = 0;
  for (const Vec3& p : _selectedVerticesList) {
    const CollisionResults r = tester.Test(p);
    if (r == CollisionResults::InvalidDepth) continue;
    ++valid;
    hits += r == CollisionResults::Collided;
  }
  return valid > 0 ? static_cast<float>(hits) / static_cast<float>(valid) : 0.0f;
}

void ObjectCollisionController::LookAtCamera() {
  // Ends a turn still under way, so that two sequences do not both write the rotation.
  StopLookAtCamera();
  StartSequence(LookAtCameraCoroutine(), "LookAtCameraCoroutine");
}

void ObjectCollisionController::StopLookAtCamera() {
  StopSequence("LookAtCameraCoroutine");
}

Sequence ObjectCollisionController::LookAtCameraCoroutine() {
  Camera* camera = Camera::Main(GetEngine());
  if (!camera) co_return;
  Transform& own = GetTransform();
  // The camera position is read once, so the turn does not follow a camera that moves meanwhile.
  const auto turn = LookAtCameraTurn::Toward(own.Rotation(), own.Position(),
                                             camera->GetTransform().Position(),
                                             _lookAtCameraRotationDuration);
  if (!turn) co_return;
  for (float elapsed = 0.0f;; elapsed += GetEngine().GetTime().DeltaTime()) {
    // Done is tested after the rotation is set, so the last pass lands exactly on the target
    // before the sequence ends.
    own.SetRotation(turn->At(elapsed));
    if (turn->Done(elapsed)) co_return;
    co_await EndOfFrame{};
  }
}

KELVARON_REGISTER_CLASS(ObjectCollisionController, [](auto& c) {
  c.Field("ReticleTiltChecker", &ObjectCollisionController::ReticleTiltChecker);
  c.Field("EnableCollisionChecking", &ObjectCollisionController::EnableCollisionChecking);
  c.Field("UseBoundingBox", &ObjectCollisionController::UseBoundingBox);
  c.Field("UseColliderProxy", &ObjectCollisionController::UseColliderProxy);
  c.Field("ColliderProxy", &ObjectCollisionController::ColliderProxy);
  c.Field("CollisionPercentageLowBound", &ObjectCollisionController::CollisionPercentageLowBound);
  c.Field("VertexCollisionThresholdInMeters",
          &ObjectCollisionController::VertexCollisionThresholdInMeters);
  c.Field("CollisionDetectionFps", &ObjectCollisionController::CollisionDetectionFps);
  c.Field("CheckReticleUpVector", &ObjectCollisionController::CheckReticleUpVector);
  c.Method("LookAtCamera", &ObjectCollisionController::LookAtCamera);
  c.Method("StopLookAtCamera", &ObjectCollisionController::StopLookAtCamera);
})

}  // namespace kelvaron
