#pragma once
// The collision data of one mesh collider: a copy of its triangles and a bounding-volume tree over
// them. New vertices for the same triangles refit the tree in place, which costs a fraction of
// building it; other changes build it again.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/math.hpp"

class btCollisionShape;
class btScaledBvhTriangleMeshShape;
class btTriangleIndexVertexArray;

namespace kelvaron {

class BulletTriangleMesh {
 public:
  enum class Change { Refitted, Rebuilt };

  BulletTriangleMesh();
  ~BulletTriangleMesh();
  BulletTriangleMesh(const BulletTriangleMesh&) = delete;
  BulletTriangleMesh& operator=(const BulletTriangleMesh&) = delete;

  // Takes new geometry and scale. Refits when the indices and the vertex count are what the tree
  // was built from, rebuilds otherwise.
  Change Update(std::span<const Vec3> vertices, std::span<const std::uint32_t> indices,
                const Vec3& scale);
  // Null when there is no triangle to collide with.
  btCollisionShape* Shape() const;

 private:
  void CopyVertices(std::span<const Vec3> vertices);
  void CollapseNonFiniteTriangles();
  void Build();
  void Refit();
  void ApplyScale(const Vec3& scale);

  std::vector<Vec3> _vertices;                // what the tree was made from
  std::vector<std::uint32_t> _sourceIndices;  // the collider's indices
  std::vector<std::uint32_t> _indices;        // the same, less triangles with non-finite corners
  std::unique_ptr<btTriangleIndexVertexArray> _arrays;
  class Tree;
  std::unique_ptr<Tree> _tree;
  std::unique_ptr<btScaledBvhTriangleMeshShape> _scaled;
  Vec3 _scale{1.0f};
};

}  // namespace kelvaron
