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

  std::vector<Vec3> vertices_;                // what the tree was made from
  std::vector<std::uint32_t> sourceIndices_;  // the collider's indices
  std::vector<std::uint32_t> indices_;        // the same, less triangles with non-finite corners
  std::unique_ptr<btTriangleIndexVertexArray> arrays_;
  class Tree;
  std::unique_ptr<Tree> tree_;
  std::unique_ptr<btScaledBvhTriangleMeshShape> scaled_;
  Vec3 scale_{1.0f};
};

}  // namespace kelvaron
