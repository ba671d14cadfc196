/*
 * Keeps the collider's own copy of its triangles, taken from a mesh or from plain arrays. The
 * geometry getters first compare SharedMesh with _takenMesh and read the mesh when they differ, so
 * a directly assigned field takes effect at the next read. Both routes end in Store, which
 * replaces the arrays and bounds together and raises the version.
 */
#include "engine/physics/mesh_collider.hpp"

#include <string>

#include "core/log.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/transform.hpp"

namespace kelvaron {

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
  SharedMesh = std::move(mesh);
  // Reads even when the pointer is unchanged, so setting the same mesh again picks up its edited
  // data; the comparison in TakeMeshIfAssigned would see no difference.
  ReadMesh(SharedMesh);
}

bool MeshCollider::SetTriangles(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices) {
  if (indices.size() % 3 != 0) return false;
  for (std::uint32_t i : indices)
    if (i >= vertices.size()) return false;
  TakeMeshIfAssigned();
  // Both become null so that no mesh looks pending; clearing SharedMesh alone would make the next
  // getter empty the geometry stored below.
  SharedMesh = _takenMesh = nullptr;
  Store(std::move(vertices), std::move(indices));
  return true;
}

const std::vector<Vec3>& MeshCollider::Vertices() const {
  TakeMeshIfAssigned();
  return _vertices;
}

const std::vector<std::uint32_t>& MeshCollider::Indices() const {
  TakeMeshIfAssigned();
  return _indices;
}

std::uint64_t MeshCollider::GeometryVersion() const {
  TakeMeshIfAssigned();
  return _version;
}

Bounds MeshCollider::LocalBounds() const {
  TakeMeshIfAssigned();
  return _localBounds;
}

Bounds MeshCollider::WorldBounds() const {
  return TransformBounds(GetTransform().LocalToWorldMatrix(), LocalBounds());
}

void MeshCollider::TakeMeshIfAssigned() const {
  if (SharedMesh != _takenMesh) ReadMesh(SharedMesh);
}

void MeshCollider::ReadMesh(const std::shared_ptr<Mesh>& mesh) const {
  _takenMesh = mesh;
  if (!mesh) {
    Store({}, {});
    return;
  }
  if (!mesh->IsReadable()) {
    Log::Warning("MeshCollider: mesh '" + mesh->Name() +
                 "' is not readable; the collider has no triangles");
    Store({}, {});
    return;
  }
  std::vector<std::uint32_t> indices;
  for (int s = 0; s < mesh->SubMeshCount(); ++s) {
    if (mesh->GetTopology(s) != MeshTopology::Triangles) continue;
    const auto& part = mesh->GetIndices(s);
    // Leaves out an incomplete last triangle, so 7 indices give 6 and the next sub-mesh still
    // starts on a multiple of three.
    indices.insert(indices.end(), part.begin(), part.end() - part.size() % 3);
  }
  Store(mesh->Vertices(), std::move(indices));
}

void MeshCollider::Store(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices) const {
  Bounds bounds;
  if (!vertices.empty()) {
    Vec3 lo = vertices.front(), hi = vertices.front();
    for (const Vec3& v : vertices) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    bounds = Bounds::FromMinMax(lo, hi);
  }
  _vertices = std::move(vertices);
  _indices = std::move(indices);
  _localBounds = bounds;
  ++_version;
}

KELVARON_REGISTER_CLASS(MeshCollider, [](auto& c) {
  c.template Base<Collider>();
  c.Field("SharedMesh", &MeshCollider::SharedMesh);
})

}  // namespace kelvaron
