/*
 * Turns screen points into placed objects. Update supplies the points, first the automatic one
 * until it succeeds once, then each new touch, and PlaceAt does the raycast, the checks, the
 * anchor and the copy. PlaceAt returns true only when an object was really created, which is what
 * ends the automatic attempts.
 */
#include "meshes/anchored_object_placer.hpp"

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/event_system.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron {

bool AnchoredObjectPlacer::PlaceAt(Vec2 screenPoint) {
  auto* session = GetEngine().Service<IArSession>();
  if (!session || !ObjectPrefab || !IsTracking(session->Status())) return false;
  ArHit hit;
  if (!session->Raycast(screenPoint, TrackableHitFlags::PlaneWithinPolygon, hit)) return false;
  const IArDetectedPlane* plane = hit.Plane();
  if (!plane) return false;
  const Vec3 camera = session->Frame().CameraPose().position;
  // Negative when the camera is behind the surface. For a floor at y = 0 with up (0, 1, 0), a
  // camera at y = 1.5 gives 1.5 and passes, one at y = -0.2 gives -0.2 and is refused.
  if (glm::dot(camera - hit.pose.position, hit.pose.Up()) < 0) {
    Log::Info("Hit at back of the current DetectedPlane");
    return false;
  }
  // The anchor comes before the copy, so a refused anchor leaves no object behind.
  if (!session->CreateAnchor(*hit.trackable, hit.pose)) return false;
  if (!_container) {
    _container = GetEngine().CreateObject("Placed Objects", GetObject().GetScene());
  }
  SceneObject* placed = GetEngine().Instantiate(*ObjectPrefab, &_container->GetTransform());
  if (!placed) return false;
  placed->GetTransform().SetPosition(hit.pose.position);
  ++_placed;
  return true;
}

void AnchoredObjectPlacer::Update() {
  Engine& engine = GetEngine();
  const Input& input = engine.GetInput();
  if (AutoPlace && !_autoPlaced) {
    // Minus one so that a UV of 1 is the last pixel: on 1080 x 2400, (0.5, 0.35) becomes (539.5,
    // 839.65).
    const Vec2 screen(float(input.ScreenWidth() - 1), float(input.ScreenHeight() - 1));
    _autoPlaced = PlaceAt(AutoPlaceScreenUv * screen);
  }
  const EventSystem* events = EventSystem::Current(engine);
  for (const Touch& touch : input.Touches()) {
    if (touch.phase != TouchPhase::Began) continue;
    if (touch.position.y > TapAreaHeight * float(input.ScreenHeight())) continue;
    if (events && events->IsPointerOverObject(touch.fingerId)) continue;
    PlaceAt(touch.position);
  }
}

KELVARON_REGISTER_CLASS(AnchoredObjectPlacer, [](auto& c) {
  c.Field("ObjectPrefab", &AnchoredObjectPlacer::ObjectPrefab);
  c.Field("TapAreaHeight", &AnchoredObjectPlacer::TapAreaHeight);
  c.Field("AutoPlaceScreenUv", &AnchoredObjectPlacer::AutoPlaceScreenUv);
  c.Field("AutoPlace", &AnchoredObjectPlacer::AutoPlace);
})

}  // namespace kelvaron
