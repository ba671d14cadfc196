#include "backends/vimbra/planes/detected_plane_generator.hpp"

#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"
#include "platform/ar/ar_session.hpp"
#include "platform/ar/detected_plane_binding.hpp"

namespace kelvaron {

void DetectedPlaneGenerator::Update() {
  const IArSession* session = GetEngine().Service<IArSession>();
  if (!session || !IsTracking(session->Status()) || !DetectedPlanePrefab) return;
  // All planes rather than the new ones: planes found while this object was inactive still get
  // their copy when it is active again.
  session->GetPlanes(_planes, TrackableQueryFilter::All);
  for (const IArDetectedPlane* plane : _planes) {
    if (plane->SubsumedBy() || !_seen.insert(plane).second) continue;
    SceneObject* copy = GetEngine().Instantiate(*DetectedPlanePrefab, &GetTransform());
    if (!copy) continue;
    copy->GetTransform().SetPositionAndRotation(Vec3(0.0f), Quat(1, 0, 0, 0));
    for (Component* c : copy->GetComponentsInChildren<Component>(true))
      if (auto* binding = dynamic_cast<IDetectedPlaneBinding*>(c)) binding->Initialize(plane);
  }
}

KELVARON_REGISTER_CLASS(DetectedPlaneGenerator, [](auto& c) {
  c.Field("DetectedPlanePrefab", &DetectedPlaneGenerator::DetectedPlanePrefab);
})

}  // namespace kelvaron
