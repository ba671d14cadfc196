/*
 * Keeps an object's mesh in step with one bound plane. Initialize stores the plane and runs the
 * first Update; later Updates check for absorption, set visibility and the anchored object, then
 * rebuild the mesh if the boundary differs from the last one used.
 */
#include "backends/vimbra/planes/detected_plane_visualizer.hpp"

#include <memory>

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "platform/ar/ar_trackables.hpp"

namespace kelvaron {

void DetectedPlaneVisualizer::Initialize(const IArDetectedPlane* plane) {
  _plane = plane;
  // Forgets the boundary of any earlier plane, so that the first one read counts as a change.
  _previous.clear();
  Update();
}

void DetectedPlaneVisualizer::Update() {
  if (!_plane) return;
  if (_plane->SubsumedBy()) {
    GetEngine().Destroy(&GetObject());
    return;
  }
  auto* renderer = GetComponent<MeshRenderer>();
  const bool tracking = _plane->GetTrackingState() == TrackingState::Tracking;
  if (renderer) renderer->SetEnabled(tracking);
  if (AnchoredObject) {
    _plane->GetAllAnchors(_anchors);
    const bool anchored = !_anchors.empty();
    if (AnchoredObject->ActiveSelf() != anchored) AnchoredObject->SetActive(anchored);
  }
  // While tracking is lost the mesh keeps its last shape, hidden, and catches up afterwards.
  if (tracking) RebuildIfChanged();
}

void DetectedPlaneVisualizer::RebuildIfChanged() {
  _plane->GetBoundaryPolygon(_boundary);
  if (_boundary == _previous || _boundary.size() < 3) return;
  _previous = _boundary;
  auto* filter = GetComponent<MeshFilter>();
  if (!filter) return;
  if (!filter->SharedMesh) {
    filter->SharedMesh = std::make_shared<Mesh>();
    filter->SharedMesh->SetName("DetectedPlane");
    filter->SharedMesh->MarkDynamic();
  }
  Mesh& mesh = *filter->SharedMesh;
  const std::size_t n = _boundary.size();
  std::vector<Vec2> uvs;
  uvs.reserve(n);
  for (const Vec3& p : _boundary) uvs.emplace_back(p.x, p.z);
  // The boundary runs counter-clockwise seen from the normal: a reversed fan faces that side.
  std::vector<std::uint32_t> triangles;
  // The fan from corner 0 relies on a convex boundary. Five corners give (0, 2, 1), (0, 3, 2) and
  // (0, 4, 3).
  for (std::uint32_t i = 1; i + 1 < n; ++i) triangles.insert(triangles.end(), {0, i + 1, i});
  const Vec3 normal = _plane->CenterPose().Up();
  // The new boundary can have fewer corners than the old, so old triangles must not outlive it.
  mesh.Clear();
  mesh.SetVertices(_boundary);
  mesh.SetNormals(std::vector<Vec3>(n, normal));
  mesh.SetUVs(std::move(uvs));
  mesh.SetTriangles(std::move(triangles));
}

KELVARON_REGISTER_CLASS(DetectedPlaneVisualizer, [](auto& c) {
  c.Field("AnchoredObject", &DetectedPlaneVisualizer::AnchoredObject);
})

}  // namespace kelvaron
