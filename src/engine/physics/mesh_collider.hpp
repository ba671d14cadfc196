#pragma once
// A mesh collider: triangles in its object's local space, hit from either side. It takes its
// geometry from an engine mesh when the mesh is set (again: the mesh's data at that moment count)
// or from vertices and 32-bit indices directly. The simulation refits its collision data when only
// the vertices moved and rebuilds it when the triangles changed. On a rigid body it collides only
// while the body is kinematic.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/collider.hpp"

namespace kelvaron {

class Mesh;

class MeshCollider : public Collider {
 public:
  // The mesh whose triangles the collider takes (every sub-mesh of triangles). Assigning the field
  // directly, as scene data does, counts as setting it.
  std::shared_ptr<Mesh> SharedMesh;

  // Takes the mesh's current vertices and triangles; null leaves the collider empty. A mesh that
  // is not readable leaves it empty, with a warning.
  void SetSharedMesh(std::shared_ptr<Mesh> mesh);
  // Geometry without an engine mesh. False, with nothing changed, when the index count is not a
  // multiple of three or an index is out of range.
  bool SetTriangles(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices);

  const std::vector<Vec3>& Vertices() const;
  const std::vector<std::uint32_t>& Indices() const;
  // Grows with every new geometry; the simulation compares it with what it built.
  std::uint64_t GeometryVersion() const;
  Bounds LocalBounds() const;

  ColliderShapeKind ShapeKind() const override { return ColliderShapeKind::Mesh; }
  Bounds WorldBounds() const override;

 private:
  // Takes SharedMesh's data when the field was assigned directly since the last take.
  void TakeMeshIfAssigned() const;
  void ReadMesh(const std::shared_ptr<Mesh>& mesh) const;
  void Store(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices) const;

  // The geometry in use; mutable because reads take a directly assigned mesh first.
  mutable std::shared_ptr<Mesh> _takenMesh;
  mutable std::vector<Vec3> _vertices;
  mutable std::vector<std::uint32_t> _indices;
  mutable Bounds _localBounds;
  mutable std::uint64_t _version = 0;
};

}  // namespace kelvaron
