#include "interaction/laser_beam.hpp"

#include <cmath>
#include <limits>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_pixel.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/line_renderer.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/primitives.hpp"
#include "ui/help_balloon_controller.hpp"

namespace kelvaron {
namespace {

constexpr float kLineWidth = 0.13f;

Vec3 NoNormal() {
  return Vec3(-std::numeric_limits<float>::infinity());
}

}  // namespace

// ---- Requests ----

void LaserBeam::Shoot() {
  _nextState = LaserState::Fire;
}

void LaserBeam::Reset() {
  _nextState = LaserState::Inactive;
  ShowBalloon(false);
}

// ---- Geometry ----

Vec3 LaserBeam::Reflect(const Vec3& direction, const Vec3& normal) {
  const Vec3 mirror = direction - 2.0f * glm::dot(direction, normal) * normal;
  return math::Normalized(normal + 0.5f * mirror);
}

Vec2 LaserBeam::ScreenPointToViewCoordinate(Vec2 screenPosition) const {
  const Vec2 size = GetEngine().GetInput().ScreenSize();
  return Vec2(screenPosition.x / size.x, screenPosition.y / size.y);
}

Vec3 LaserBeam::ComputeNormalMapFromDepthWeightedMeanGradient(Vec2 screenUV) {
  const std::vector<std::int16_t>& depth = DepthSource::DepthArray();
  const Vec2 uv = DepthSource::ScreenToDepthUV(screenUV);
  const Vec2i xy = DepthSource::DepthUVtoXY(uv);
  const float c = DepthSource::GetDepthFromUV(uv, depth);
  if (c == DepthSource::InvalidDepthValue) return NoNormal();
  // Mean depth gradients along the depth image's columns (gx) and rows (gy), metres per pixel,
  // over the neighbours on the window's axes through the centre that lie on the same surface as
  // the centre, taken on each side of the centre apart. Beside a silhouette, another object within
  // the outlier ratio (a sofa's back in front of the wall) fills one side of the window; the
  // flatter side is the centre's surface.
  struct Side {
    float sum = 0;
    int count = 0;
    float Mean() const { return sum / static_cast<float>(count); }
  };
  Side x[2], y[2];  // [0]: negative offsets, [1]: positive
  for (int dy = -_windowRadiusPixels; dy <= _windowRadiusPixels; ++dy)
    for (int dx = -_windowRadiusPixels; dx <= _windowRadiusPixels; ++dx) {
      if ((dx == 0) == (dy == 0)) continue;  // the centre, and pixels off both axes
      const float d = DepthSource::GetDepthFromXY(xy.x + dx, xy.y + dy, depth);
      if (d == DepthSource::InvalidDepthValue || std::abs(d - c) > _outlierDepthRatio * c)
        continue;
      if (dx != 0) {
        Side& side = x[dx > 0];
        side.sum += (d - c) / static_cast<float>(dx);
        ++side.count;
      }
      if (dy != 0) {
        Side& side = y[dy > 0];
        side.sum += (d - c) / static_cast<float>(dy);
        ++side.count;
      }
    }
  auto gradient = [](const Side* sides) {
    if (sides[0].count == 0) return sides[1].count ? sides[1].Mean() : 0.0f;
    if (sides[1].count == 0) return sides[0].Mean();
    const float a = sides[0].Mean(), b = sides[1].Mean();
    return std::abs(a) < std::abs(b) ? a : b;
  };
  if (x[0].count + x[1].count == 0 && y[0].count + y[1].count == 0) return NoNormal();
  const float gx = gradient(x), gy = gradient(y);
  // The surface's tangents along a column and a row step, in depth camera space (x right, y up,
  // z forward), with each pixel's own ray: off the image's centre the rays fan out, and a
  // gradient taken as if they were parallel tilts the normal by tens of degrees.
  const Vec2 focal = DepthSource::FocalLength();
  const Vec2 principal = DepthSource::PrincipalPoint();
  const Vec3 ray = DepthPixelToCamera(static_cast<float>(xy.x), static_cast<float>(xy.y), 1.0f,
                                      focal, principal);
  const Vec3 alongColumn = ray * gx + Vec3(c / focal.x, 0, 0);
  const Vec3 alongRow = ray * gy + Vec3(0, -c / focal.y, 0);
  Vec3 normal = math::Normalized(glm::cross(alongColumn, alongRow));
  if (glm::length(normal) < 0.5f) return NoNormal();
  if (glm::dot(normal, ray) > 0) normal = -normal;  // the side that faces the camera
  // Depth camera space to the world, and on to the main camera's space.
  const Vec3 world = math::MultiplyVector(DepthSource::LocalToWorldMatrix(), normal);
  Camera* camera = Camera::Main();
  return camera ? math::Normalized(camera->GetTransform().InverseTransformDirection(world))
                : normal;
}

LaserBeam::ScreenHit LaserBeam::Project(const Camera& camera, const Vec3& world) const {
  ScreenHit hit;
  hit.screen = camera.WorldToScreenPoint(world);
  const Vec2 size = GetEngine().GetInput().ScreenSize();
  hit.onScreen = hit.screen.z > camera.NearClipPlane && hit.screen.x >= 0 && hit.screen.y >= 0 &&
                 hit.screen.x <= size.x && hit.screen.y <= size.y;
  return hit;
}

float LaserBeam::SurfaceDepthAt(const Vec2& screenUV) {
  return DepthSource::GetDepthFromUV(DepthSource::ScreenToDepthUV(screenUV),
                                     DepthSource::DepthArray());
}

bool LaserBeam::OnDepthEdge(const Vec2& screenUV) {
  const std::vector<std::int16_t>& depth = DepthSource::DepthArray();
  const Vec2i xy = DepthSource::DepthUVtoXY(DepthSource::ScreenToDepthUV(screenUV));
  const float c = DepthSource::GetDepthFromXY(xy.x, xy.y, depth);
  for (Vec2i offset : {Vec2i(-1, 0), Vec2i(1, 0), Vec2i(0, -1), Vec2i(0, 1)}) {
    const float d = DepthSource::GetDepthFromXY(xy.x + offset.x, xy.y + offset.y, depth);
    if (d == DepthSource::InvalidDepthValue || std::abs(d - c) > _edgeJumpRatio * c) return true;
  }
  return false;
}

bool LaserBeam::Behind(const Camera& camera, const Vec3& world) const {
  const ScreenHit at = Project(camera, world);
  if (!at.onScreen) return false;
  const float d = SurfaceDepthAt(ScreenPointToViewCoordinate(Vec2(at.screen)));
  // No depth: nothing is known to be there.
  return d != DepthSource::InvalidDepthValue && at.screen.z > d;
}

Vec3 LaserBeam::WorldNormalAt(const Camera& camera, const Vec3& hit) const {
  const ScreenHit at = Project(camera, hit);
  const Vec3 normal =
      ComputeNormalMapFromDepthWeightedMeanGradient(ScreenPointToViewCoordinate(Vec2(at.screen)));
  if (math::IsFinite(normal)) return camera.GetTransform().TransformDirection(normal);
  // A surface the depth says is there but whose shape it cannot tell: treat it as facing the
  // viewer, so that the beam comes back rather than passing through it.
  return math::Normalized(camera.GetTransform().Position() - hit);
}

// ---- Frame ----

Camera* LaserBeam::MainCamera() {
  Camera* camera = Camera::Main(GetEngine());
  if (!camera && !_warnedNoCamera) {
    Log::Warning("LaserBeam: no main camera; the beam cannot fire");
    _warnedNoCamera = true;
  }
  return camera;
}

void LaserBeam::Start() {
  // Puts the depth hub on the camera now, so that depth is there by the first Shoot.
  DepthSource::Initialized();
  if (Camera* camera = MainCamera()) camera->DepthTextureMode |= kDepthTextureDepth;
  LineRenderer* line = GetComponent<LineRenderer>();
  if (!line) line = GetObject().AddComponent<LineRenderer>();
  line->SetSharedMaterial(LaserBeamMaterial);
  line->StartWidth = line->EndWidth = kLineWidth;
  line->UseWorldSpace = true;
  line->SetPositionCount(0);
  _laserRenderer = line;
}

void LaserBeam::Update() {
  if (_nextState != _currentState) {
    const LaserState leaving = _currentState;
    // The state changes first, so that an entry action may request the next one.
    _currentState = _nextState;
    Enter(_currentState, leaving);
  }
  switch (_currentState) {
    case LaserState::Fire:
      OnFireStateUpdate();
      break;
    case LaserState::Update:
      OnUpdateStateUpdate();
      break;
    case LaserState::OutOfScreen:
      OnOutOfScreenStateUpdate();
      break;
    case LaserState::Inactive:
      break;
  }
}

void LaserBeam::Enter(LaserState state, LaserState leaving) {
  switch (state) {
    case LaserState::Inactive:
      ResetBeam();
      // A beam that ends by its limits while off screen takes its balloon with it.
      if (leaving == LaserState::OutOfScreen) ShowBalloon(false);
      break;
    case LaserState::Fire:
      OnFireStateEnter();
      break;
    case LaserState::Update:
      OnUpdateStateEnter();
      break;
    case LaserState::OutOfScreen:
      OnOutOfScreenStateEnter(leaving);
      break;
  }
}

void LaserBeam::ResetBeam() {
  for (const Ref<SceneObject>& marker : _normalDebuggers)
    if (SceneObject* m = marker.Get()) GetEngine().Destroy(m);
  _normalDebuggers.clear();
  if (LineRenderer* line = _laserRenderer.Get()) line->SetPositionCount(0);
  _travelledM = 0;
  _ageS = 0;
  _bounces = 0;
  _enteredView = false;
  _headInFront = true;
}

void LaserBeam::OnFireStateEnter() {
  ResetBeam();
  _laserDirection = Vec3(0.0f);
  Camera* camera = MainCamera();
  if (!camera) return;
  const Vec2 size = GetEngine().GetInput().ScreenSize();
  const int x = static_cast<int>(0.5f * size.x);
  const int y = static_cast<int>(0.5f * size.y);
  _startPosition = camera->GetTransform().Position() + _laserOffset;
  const Vec3 target = DepthSource::GetVertexInWorldSpaceFromScreenXY(x, y, nullptr);
  _laserDirection = math::Normalized(target - _startPosition);
  _laserPosition = _startPosition + _laserDirection * 0.1f;
}

void LaserBeam::OnFireStateUpdate() {
  // No depth at the aim point leaves a direction that is zero or not finite.
  if (!(glm::length(_laserDirection) >= 0.95f)) {
    _nextState = LaserState::Inactive;
    return;
  }
  if (LineRenderer* line = _laserRenderer.Get())
    line->SetPositions({_startPosition, _laserPosition});
  _travelledM = 0.1f;
  _nextState = LaserState::Update;
}

void LaserBeam::OnUpdateStateEnter() {
  ShowBalloon(false);
  // Back in view after a pause: where it was cannot be known, so it starts out in front.
  _headInFront = true;
}

void LaserBeam::OnUpdateStateUpdate() {
  Camera* camera = MainCamera();
  if (!camera) return;
  const float dt = GetEngine().GetTime().DeltaTime();
  _ageS += dt;
  if (_ageS > MaxLifetimeS || _travelledM >= MaxLengthM || _bounces >= MaxBounces) {
    _nextState = LaserState::Inactive;
    return;
  }
  March(*camera, std::min(LaserVelocity * dt, MaxLengthM - _travelledM));
  UpdateLineHead();
}

void LaserBeam::March(const Camera& camera, float distance) {
  int bounces = 0;
  while (distance > 0.0f) {
    const float step = std::min(distance, _marchStepM);
    const Vec3 from = _laserPosition;
    const Vec3 next = from + _laserDirection * step;
    const ScreenHit at = Project(camera, next);
    if (!at.onScreen && _enteredView) {
      // The head leaves the view here; what lies beyond cannot be seen, so it is not tested.
      _laserPosition = next;
      _travelledM += step;
      _nextState = LaserState::OutOfScreen;
      return;
    }
    _enteredView = _enteredView || at.onScreen;
    const bool inFront = !Behind(camera, next);
    if (_headInFront && !inFront && bounces < _maxBouncesPerFrame && _bounces < MaxBounces &&
        Bounce(camera, from, next)) {
      ++bounces;
      // Still behind at the next sub-step means the same surface, seen a pixel off.
      _headInFront = false;
      const float moved = glm::length(_laserPosition - from);
      distance -= moved;
      _travelledM += moved;
      continue;
    }
    _headInFront = inFront;
    _laserPosition = next;
    _travelledM += step;
    distance -= step;
  }
}

bool LaserBeam::Bounce(const Camera& camera, const Vec3& inFront, const Vec3& behind) {
  // The crossing lies between the last point in front of the surface and the first behind it.
  Vec3 a = inFront, b = behind;
  for (int i = 0; i < _crossingRefinements; ++i) {
    const Vec3 mid = 0.5f * (a + b);
    (Behind(camera, mid) ? b : a) = mid;
  }
  // On a surface, the first point behind it is barely behind: by less than the step between
  // the depth pixels on either side of the crossing, where that step is smooth (a surface seen
  // at a slant). Farther, the head slipped behind the silhouette of something nearer, whose back
  // the depth cannot see; and the blended depth of a silhouette is no surface at all.
  const ScreenHit atA = Project(camera, a), atB = Project(camera, b);
  const Vec2 uvB = ScreenPointToViewCoordinate(Vec2(atB.screen));
  const float dB = SurfaceDepthAt(uvB);
  const float dA = atA.onScreen ? SurfaceDepthAt(ScreenPointToViewCoordinate(Vec2(atA.screen))) : dB;
  const float pixelStep = std::abs(dA - dB) <= _edgeJumpRatio * dB ? std::abs(dA - dB) : 0.0f;
  if (atB.screen.z - dB > _surfaceToleranceM + pixelStep || OnDepthEdge(uvB)) return false;
  const Vec3 hit = 0.5f * (a + b);
  const Vec3 normal = WorldNormalAt(camera, hit);
  _laserDirection = Reflect(_laserDirection, normal);
  _laserPosition = hit;
  ++_bounces;
  VisualizeNormalVector(hit, normal);
  if (LineRenderer* line = _laserRenderer.Get()) {
    // The head becomes a corner; a new head starts from it.
    UpdateLineHead();
    line->SetPositionCount(line->PositionCount() + 1);
    UpdateLineHead();
  }
  return true;
}

void LaserBeam::UpdateLineHead() {
  LineRenderer* line = _laserRenderer.Get();
  if (line && line->PositionCount() > 0) line->SetPosition(line->PositionCount() - 1, _laserPosition);
}

void LaserBeam::OnOutOfScreenStateEnter(LaserState leaving) {
  if (leaving != LaserState::Inactive) ShowBalloon(true);
}

void LaserBeam::OnOutOfScreenStateUpdate() {
  Camera* camera = MainCamera();
  if (!camera) return;
  const float dt = GetEngine().GetTime().DeltaTime();
  _ageS += dt;
  if (_ageS > MaxLifetimeS) {
    _nextState = LaserState::Inactive;
    return;
  }
  const Vec3 ahead = _laserPosition + _laserDirection * (LaserVelocity * dt);
  const ScreenHit at = Project(*camera, ahead);
  const Vec2 size = GetEngine().GetInput().ScreenSize();
  if (at.onScreen && at.screen.x > 0 && at.screen.y > 0 && at.screen.x < size.x &&
      at.screen.y < size.y)
    _nextState = LaserState::Update;
}

void LaserBeam::ShowBalloon(bool show) {
  if (HelpBalloonController* balloon = PopupMessage.Get())
    balloon->StartSequence(balloon->ShowHide(show));
}

void LaserBeam::VisualizeNormalVector(const Vec3& hitPosition, const Vec3& normal) {
  SceneObject* marker = GetEngine().CreateObject("Laser Spot", GetObject().GetScene());
  marker->SetActive(false);
  marker->GetTransform().SetParent(&GetTransform(), true);
  marker->GetTransform().SetLocalScale(marker->GetTransform().LocalScale() * _laserHitQuadScale);
  if (!_markerMesh) _markerMesh = CreatePrimitiveMesh(PrimitiveType::Quad);
  marker->AddComponent<MeshFilter>()->SetMesh(_markerMesh);
  marker->AddComponent<MeshRenderer>()->SetSharedMaterial(LaserSpotMaterial);
  marker->GetTransform().SetPosition(hitPosition);
  const Quat turn = math::FromToRotation(marker->GetTransform().Up(), normal);
  marker->GetTransform().SetRotation(turn * marker->GetTransform().Rotation());
  marker->SetActive(true);
  _normalDebuggers.emplace_back(marker);
}

std::vector<SceneObject*> LaserBeam::Markers() const {
  std::vector<SceneObject*> out;
  for (const Ref<SceneObject>& m : _normalDebuggers)
    if (SceneObject* marker = m.Get(); marker && !marker->IsDestroyed()) out.push_back(marker);
  return out;
}

KELVARON_REGISTER_CLASS(LaserBeam, [](auto& c) {
  c.Field("LaserBeamMaterial", &LaserBeam::LaserBeamMaterial);
  c.Field("LaserSpotMaterial", &LaserBeam::LaserSpotMaterial);
  c.Field("LaserVelocity", &LaserBeam::LaserVelocity);
  c.Field("PopupMessage", &LaserBeam::PopupMessage);
  c.Field("MaxLengthM", &LaserBeam::MaxLengthM);
  c.Field("MaxLifetimeS", &LaserBeam::MaxLifetimeS);
  c.Field("MaxBounces", &LaserBeam::MaxBounces);
  c.Method("Shoot", &LaserBeam::Shoot);
  c.Method("Reset", &LaserBeam::Reset);
})

}  // namespace kelvaron
