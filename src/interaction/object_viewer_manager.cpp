/*
 * Keeps one model at a time on a detected plane and tunes the occlusion effect to the camera's
 * distance from it. While _lastPlacedObject is empty, Update searches for a plane each frame;
 * PlaceModel fills that reference, which ends the search and feeds the shadow, blending and
 * warning steps that follow. ClearModels empties it again, so resetting or switching models needs
 * no placing code of its own.
 */
#include "interaction/object_viewer_manager.hpp"

#include <algorithm>
#include <cmath>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_region_confidence_warnings_manager.hpp"
#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/physics/collider.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/spawn_container.hpp"
#include "engine/ui/text.hpp"
#include "interaction/object_viewer_interaction_controller.hpp"
#include "meshes/depth_from_planes.hpp"
#include "platform/app_services.hpp"
#include "platform/ar/ar_session.hpp"
#include "shared/occlusion_image_effect_factory.hpp"

namespace kelvaron {

// The divisor is about e^16, so the curve reaches 1 just at the 8 m clamp and stays near 0 most of
// the way: 4 m gives about 0.0003, 7 m about 0.14, 7.5 m about 0.37. Change the divisor and the
// upper clamp together, or the blend no longer completes at the clamp.
float ObjectViewerManager::DistanceBlend(float distance) {
  const float d = std::clamp(distance, 0.0f, 8.0f);
  return std::clamp(std::exp(2.0f * d) / 8886111.0f, 0.0f, 1.0f);
}

void ObjectViewerManager::Start() {
  Engine& engine = GetEngine();
  if (auto* app = engine.Service<IAppServices>()) app->SetSleepTimeout(SleepTimeout::NeverSleep);
  _root = CreateSpawnContainer(*this, "Colliders");
  _interactionController = GetComponent<ObjectViewerInteractionController>();
  _occlusionWarningManager = GetComponent<DepthRegionConfidenceWarningsManager>();
  if (SceneObject* button = engine.Find("ToggleOcclusionButton"))
    _toggleOcclusionButtonText = button->GetComponentInChildren<Text>(true);
  _shadowPlane = engine.Find("ShadowPlane");
  // Kept as the fixed base for FitShadowPlaneToModel; scaling the plane's current size each frame
  // instead would compound the factor.
  if (SceneObject* shadow = _shadowPlane.Get()) _shadowPlaneScale = shadow->GetTransform().LocalScale();
  ShowOcclusionButtonText();
  if (auto* factory = OcclusionDistanceEffectFactory.Get())
    _depthFromPlanes = factory->GetComponent<DepthFromPlanes>();
}

void ObjectViewerManager::Update() {
  if (!_lastPlacedObject) {
    Vec3 position;
    Quat rotation;
    if (GetPlaneHitPosition(position, rotation)) PlaceModel(position, rotation);
  }
  FitShadowPlaneToModel();
  // Read after the placing step, so a model placed in this frame gets its occlusion values and
  // warnings in the same frame.
  SceneObject* placed = _lastPlacedObject.Get();
  OcclusionImageEffectFactory* factory = OcclusionDistanceEffectFactory.Get();
  Camera* camera = Camera::Main(GetEngine());
  if (factory && _isOcclusionRenderingOn && placed && camera) {
    const float t = DistanceBlend(
        glm::distance(camera->GetTransform().Position(), placed->GetTransform().Position()));
    factory->SetWorldTransparency(1.0f -
                                  math::Lerp(WorldTransparencyRange.x, WorldTransparencyRange.y, t));
    const Collider* collider = placed->GetComponentInChildren<Collider>();
    // Extents are half sizes, so this tests for a world height under 0.2; such a flat model gets
    // no proximity blending at any distance.
    const bool low = collider && collider->WorldBounds().extents.y * 2.0f < 0.2f;
    factory->SetProximityBlending(low ? 0.0f
                                      : math::Lerp(ProximityBlendRange.x, ProximityBlendRange.y, t));
    factory->SetEdgeBlending(math::Round(math::Lerp(EdgeBlendRange.x, EdgeBlendRange.y, t)));
  }
  // Outside the block above, so that switching occlusion off still reaches the effect when that
  // block is skipped.
  if (factory) factory->SetOcclusionEnabled(_isOcclusionRenderingOn);
  if (auto* warnings = _occlusionWarningManager.Get())
    warnings->UpdateState(placed, _isOcclusionRenderingOn);
}

// The outputs are written only just before returning true, so a caller must not use them after
// false. On a 1080 x 2400 screen the points asked are at x 540 and y 1200, 960, 720 and 600.
bool ObjectViewerManager::GetPlaneHitPosition(Vec3& position, Quat& rotation) const {
  Engine& engine = GetEngine();
  IArSession* session = engine.Service<IArSession>();
  Camera* camera = Camera::Main(engine);
  if (!session || !camera) return false;
  const Vec2 screen = engine.GetInput().ScreenSize();
  // The centre first. Looking down a hall, the centre meets the far end, beyond any plane seen
  // yet, while the floor fills the lower half: only where a point meets no plane at all is the
  // next one straight below it asked, down to where the controls begin. A vertical plane or the
  // back of one under a point still places nothing.
  for (const float v : kPlaneQueryHeights) {
    ArHit hit;
    if (!session->Raycast(Vec2(0.5f * screen.x, v * screen.y), TrackableHitFlags::PlaneWithinPolygon,
                          hit))
      continue;
    const IArDetectedPlane* plane = hit.Plane();
    if (!plane || plane->PlaneType() == DetectedPlaneType::Vertical) return false;
    const Vec3 up = math::Rotate(hit.pose.rotation, Vec3(0, 1, 0));
    // Negative when the camera is on the side the plane's up axis points away from, as when a
    // table top is seen from below.
    if (glm::dot(camera->GetTransform().Position() - hit.pose.position, up) < 0.0f) {
      Log::Info("Hit at back of the current DetectedPlane");
      return false;
    }
    position = hit.pose.position;
    rotation = hit.pose.rotation;
    return true;
  }
  return false;
}

// Each early return leaves _lastPlacedObject empty, so Update tries again on the next frame.
void ObjectViewerManager::PlaceModel(const Vec3& placePosition, const Quat& placeRotation) {
  if (ObjectPrefabs.empty()) return;
  const auto& prefab = ObjectPrefabs[static_cast<std::size_t>(_currentPrefabId)];
  if (!prefab) return;
  if (!_root) _root = CreateSpawnContainer(*this, "Colliders");
  SceneObject* model = GetEngine().Instantiate(*prefab, &_root->GetTransform());
  if (!model) return;
  // The half turn is multiplied on the right, so it is about the plane's own up axis and not the
  // world's.
  model->GetTransform().SetPositionAndRotation(
      placePosition, placeRotation * math::AngleAxis(180.0f, Vec3(0, 1, 0)));
  _lastPlacedObject = model;
  // Must be read before the model resizes itself, as it is the divisor for the shadow: a model
  // made at 1 and then sized to 0.4 gets a shadow plane at 0.4 of its recorded scale.
  _placedScaleAsMade = model->GetTransform().LocalScale().x;
  if (SceneObject* shadow = _shadowPlane.Get()) shadow->GetTransform().SetPosition(placePosition);
  if (auto* controller = _interactionController.Get()) controller->SetManipulatedObject(model);
  if (auto* depth = _depthFromPlanes.Get()) depth->Target = model;
}

void ObjectViewerManager::FitShadowPlaneToModel() {
  SceneObject* shadow = _shadowPlane.Get();
  SceneObject* placed = _lastPlacedObject.Get();
  // The negated comparison also turns away NaN, and it keeps zero out of the division below.
  if (!shadow || !placed || !(_placedScaleAsMade > 0.0f)) return;
  // The model's own sizing (by its distance from the camera) runs on its first frame, after it
  // was placed: follow it every frame rather than guess when it has run.
  shadow->GetTransform().SetLocalScale(_shadowPlaneScale * (placed->GetTransform().LocalScale().x /
                                                            _placedScaleAsMade));
}

void ObjectViewerManager::ClearModels() {
  SceneObject* root = _root.Get();
  if (!root) return;
  if (SceneObject* shadow = _shadowPlane.Get())
    shadow->GetTransform().SetPosition(Vec3(0, -100, 0));
  for (Transform* child : root->GetTransform().Children()) GetEngine().Destroy(&child->Object());
  _lastPlacedObject = nullptr;
}

// With three prefabs the index goes 0, 1, 2, 0; the remainder keeps it valid for the unchecked
// lookup in PlaceModel.
void ObjectViewerManager::ClearThenSwitchToNextModel() {
  ClearModels();
  if (!ObjectPrefabs.empty())
    _currentPrefabId = (_currentPrefabId + 1) % static_cast<int>(ObjectPrefabs.size());
}

// Changes only the flag and the label; the effect and the warnings follow at the next Update.
void ObjectViewerManager::ToggleOcclusion() {
  _isOcclusionRenderingOn = !_isOcclusionRenderingOn;
  ShowOcclusionButtonText();
}

void ObjectViewerManager::ShowOcclusionButtonText() {
  if (Text* text = _toggleOcclusionButtonText.Get())
    text->SetText(_isOcclusionRenderingOn ? "Occlusion ON" : "Occlusion OFF");
}

void ObjectViewerManager::RotateModel(float degrees) {
  if (SceneObject* placed = _lastPlacedObject.Get())
    placed->GetTransform().SetRotation(placed->GetTransform().Rotation() *
                                       math::AngleAxis(degrees, Vec3(0, 1, 0)));
}

void ObjectViewerManager::OnDestroy() {
  if (SceneObject* root = _root.Get()) GetEngine().Destroy(root);
}

KELVARON_REGISTER_CLASS(ObjectViewerManager, [](auto& c) {
  c.Field("ObjectPrefabs", &ObjectViewerManager::ObjectPrefabs);
  c.Field("OcclusionDistanceEffectFactory", &ObjectViewerManager::OcclusionDistanceEffectFactory);
  c.Field("WorldTransparencyRange", &ObjectViewerManager::WorldTransparencyRange);
  c.Field("ProximityBlendRange", &ObjectViewerManager::ProximityBlendRange);
  c.Field("EdgeBlendRange", &ObjectViewerManager::EdgeBlendRange);
  c.Method("ResetModel", &ObjectViewerManager::ResetModel);
  c.Method("ClearThenSwitchToNextModel", &ObjectViewerManager::ClearThenSwitchToNextModel);
  c.Method("ToggleOcclusion", &ObjectViewerManager::ToggleOcclusion);
  c.Method("RotateModel", &ObjectViewerManager::RotateModel);
})

}  // namespace kelvaron
