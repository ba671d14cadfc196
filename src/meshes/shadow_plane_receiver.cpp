/*
 * Keeps one world-space mesh in step with the boundary polygon of a detected plane. Initialize
 * binds the plane and runs Update at once; each later Update polls the plane for merging, tracking
 * and shape. UpdateMeshIfNeeded compares the fresh polygon with the one last built and, on a
 * difference, has BuildGeometry refill the reused buffers and uploads them. The plane is held as a
 * raw pointer, so it has to stay valid for as long as this component is updated.
 */
#include "meshes/shadow_plane_receiver.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "platform/ar/ar_trackables.hpp"

namespace kelvaron {

namespace {
constexpr float kFeatherM = 0.2f;
constexpr float kMaxFeatherFraction = 0.2f;
// In square metres, so that SameBoundary can skip the square root: 1e-5 m squared is 1e-10.
constexpr float kSameSquaredDistance = 1e-10f;
}  // namespace

void ShadowPlaneReceiver::OnCreate() {
  TakeComponents();
}

void ShadowPlaneReceiver::TakeComponents() {
  auto* filter = GetComponent<MeshFilter>();
  // Runs from both OnCreate and Initialize, in either order, so it takes just what is still
  // missing. An empty filter is given a new mesh, which makes the mesh written here the one the
  // filter holds.
  if (filter && !_mesh) {
    if (!filter->SharedMesh) filter->SharedMesh = std::make_shared<Mesh>();
    _mesh = filter->SharedMesh;
    _mesh->MarkDynamic();
  }
  if (!_meshRenderer) _meshRenderer = GetComponent<MeshRenderer>();
}

void ShadowPlaneReceiver::Initialize(const IArDetectedPlane* plane) {
  // The generator may bind a receiver whose object is not active yet (no OnCreate so far).
  TakeComponents();
  _detectedPlane = plane;
  if (_meshRenderer)
    if (Material* material = _meshRenderer->GetMaterial())
      material->SetFloat("_UvRotation", GetEngine().GetRandom().Range(0.0f, 360.0f));
  // Builds the mesh right at binding instead of waiting for the next frame's Update.
  Update();
}

bool ShadowPlaneReceiver::HasAnchorsAttached() const {
  if (!_detectedPlane) return false;
  std::vector<const IArAnchor*> anchors;
  _detectedPlane->GetAllAnchors(anchors);
  return !anchors.empty();
}

void ShadowPlaneReceiver::Update() {
  if (!_detectedPlane) return;
  if (_detectedPlane->SubsumedBy()) {
    GetEngine().Destroy(&GetObject());
    return;
  }
  const bool tracking = _detectedPlane->GetTrackingState() == TrackingState::Tracking;
  if (_meshRenderer) _meshRenderer->SetEnabled(tracking);
  if (tracking) UpdateMeshIfNeeded();
}

bool ShadowPlaneReceiver::SameBoundary(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  if (a.size() != b.size()) return false;
  // Points are compared by index, so the same polygon listed from another starting corner counts
  // as changed and is rebuilt.
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Vec3 d = a[i] - b[i];
    if (glm::dot(d, d) >= kSameSquaredDistance) return false;
  }
  return true;
}

void ShadowPlaneReceiver::BuildGeometry(const std::vector<Vec3>& boundary, const Vec3& centre,
                                        Geometry& out) {
  const auto n = static_cast<std::uint32_t>(boundary.size());
  // The first n vertices are the boundary and the next n the inner ring, so boundary corner i
  // pairs with ring vertex n + i. The triangles below rely on this layout.
  out.vertices.assign(boundary.begin(), boundary.end());
  out.colors.assign(n, Color(0, 0, 0, 0));
  Vec2 lo(1e30f), hi(-1e30f);
  for (const Vec3& p : boundary) {
    const Vec3 v = p - centre;
    const float length = glm::length(v);
    // A corner 4 m from the centre gets 0.2 / 4 = 0.05, scale 0.95, and its ring point lies 0.2 m
    // inside. At 0.5 m the quotient 0.4 is capped to 0.2, scale 0.8, 0.1 m inside. A corner on the
    // centre itself takes scale 0, which avoids the division.
    const float scale = length > 0 ? 1.0f - std::min(kFeatherM / length, kMaxFeatherFraction) : 0;
    out.vertices.push_back(centre + v * scale);
    out.colors.emplace_back(1, 1, 1, 1);
  }
  for (const Vec3& p : out.vertices) {
    lo = glm::min(lo, Vec2(p.x, p.z));
    hi = glm::max(hi, Vec2(p.x, p.z));
  }
  const Vec2 extent = hi - lo;
  out.uvs.clear();
  for (const Vec3& p : out.vertices)
    out.uvs.emplace_back(extent.x > 0 ? (p.x - lo.x) / extent.x : 0.0f,
                         extent.y > 0 ? (p.z - lo.y) / extent.y : 0.0f);
  // Corners in reverse order of the counter-clockwise boundary: clockwise from the normal side.
  out.indices.clear();
  auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    out.indices.insert(out.indices.end(), {a, c, b});
  };
  // A fan over the inner ring from its first vertex; n = 4 gives (4,5,6) and (4,6,7). Writing i +
  // 2 < n instead of i < n - 2 keeps the unsigned arithmetic from wrapping when n is below 2.
  for (std::uint32_t i = 0; i + 2 < n; ++i) triangle(n, n + i + 1, n + i + 2);
  // Two triangles per edge join the boundary to the ring, and the modulo closes the loop: for n =
  // 4 and i = 3, j is 0 and the pair is (3,0,7) and (7,0,4).
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t j = (i + 1) % n;
    triangle(i, j, n + i);
    triangle(n + i, j, n + j);
  }
}

void ShadowPlaneReceiver::UpdateMeshIfNeeded() {
  _detectedPlane->GetBoundaryPolygon(_boundary);
  if (_boundary.size() < 3 || SameBoundary(_boundary, _previousFrameMeshVertices)) return;
  if (!_mesh) return;  // no mesh filter: build once there is one to build into
  // Stored just when a mesh is built, not every frame. Drift too small to notice from frame to
  // frame therefore adds up against this copy until it passes the threshold.
  _previousFrameMeshVertices = _boundary;
  const Pose centre = _detectedPlane->CenterPose();
  _planeCenter = centre.position;
  if (_meshRenderer)
    if (Material* material = _meshRenderer->GetMaterial())
      material->SetVector("_PlaneNormal", Vec4(centre.Up(), 0.0f));
  BuildGeometry(_boundary, _planeCenter, _geometry);
  _mesh->Clear();
  _mesh->SetVertices(_geometry.vertices);
  _mesh->SetNormals(std::vector<Vec3>(_geometry.vertices.size(), centre.Up()));
  _mesh->SetTriangles(_geometry.indices);
  _mesh->SetColors(_geometry.colors);
  _mesh->SetUVs(_geometry.uvs);
  ++_meshBuilds;
}

KELVARON_REGISTER_CLASS(ShadowPlaneReceiver, [](auto&) {})

}  // namespace kelvaron
