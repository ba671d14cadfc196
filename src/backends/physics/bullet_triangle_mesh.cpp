/*
 * Holds a copy of a mesh's triangles and the Bullet shape over them. Update decides whether the
 * triangles are the same, copies the geometry, collapses unusable triangles, refits or builds the
 * tree, and applies the scale last. The scaled shape points to the tree, the tree to the triangle
 * arrays, and those into the vertex and index vectors, so these must not reallocate while a tree
 * is to be kept.
 */
#include "backends/physics/bullet_triangle_mesh.hpp"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>

#include "backends/physics/bullet_math.hpp"
#include "core/math_ops.hpp"

namespace kelvaron {

// Bullet's own refit finds the new bounds by six passes over every triangle; the caller knows them.
class BulletTriangleMesh::Tree : public btBvhTriangleMeshShape {
 public:
  using btBvhTriangleMeshShape::btBvhTriangleMeshShape;
  // The bounds must enclose every vertex the triangles use. The shape's cached box is set here
  // too, widened by the collision margin; otherwise it would keep the extent of the old vertices.
  void Refit(const btVector3& lo, const btVector3& hi) {
    getOptimizedBvh()->refit(m_meshInterface, lo, hi);
    btVector3 margin(getMargin(), getMargin(), getMargin());
    m_localAabbMin = lo - margin;
    m_localAabbMax = hi + margin;
  }
};

BulletTriangleMesh::BulletTriangleMesh() = default;
BulletTriangleMesh::~BulletTriangleMesh() = default;

btCollisionShape* BulletTriangleMesh::Shape() const {
  if (scaled_) return scaled_.get();
  return tree_.get();
}

BulletTriangleMesh::Change BulletTriangleMesh::Update(std::span<const Vec3> vertices,
                                                      std::span<const std::uint32_t> indices,
                                                      const Vec3& scale) {
  // Decided before CopyVertices replaces the old count, and against the source indices, because
  // indices_ may hold collapsed triangles.
  bool sameTriangles =
      tree_ && vertices.size() == vertices_.size() &&
      std::equal(indices.begin(), indices.end(), sourceIndices_.begin(), sourceIndices_.end());
  CopyVertices(vertices);
  if (!sameTriangles) sourceIndices_.assign(indices.begin(), indices.end());
  CollapseNonFiniteTriangles();
  // Even with the same triangles, indices_ is empty when no vertex is finite; Build then drops the
  // tree and Shape() returns null.
  bool refit = sameTriangles && !indices_.empty();
  if (refit) {
    Refit();
  } else {
    Build();
  }
  ApplyScale(scale);
  return refit ? Change::Refitted : Change::Rebuilt;
}

void BulletTriangleMesh::CopyVertices(std::span<const Vec3> vertices) {
  // Same size keeps the storage that the tree's triangle arrays point into.
  vertices_.resize(vertices.size());
  std::copy(vertices.begin(), vertices.end(), vertices_.begin());
}

// A triangle with a non-finite corner cannot be hit; it becomes a point at a finite vertex, so that
// the triangle count, and with it the tree, stays the same.
void BulletTriangleMesh::CollapseNonFiniteTriangles() {
  // In place: the tree's triangle arrays point into this storage.
  indices_.resize(sourceIndices_.size());
  std::copy(sourceIndices_.begin(), sourceIndices_.end(), indices_.begin());
  auto anchor = std::find_if(vertices_.begin(), vertices_.end(), math::IsFinite);
  if (anchor == vertices_.end()) {
    indices_.clear();
    return;
  }
  auto a = static_cast<std::uint32_t>(anchor - vertices_.begin());
  for (std::size_t t = 0; t + 2 < indices_.size(); t += 3) {
    if (math::IsFinite(vertices_[indices_[t]]) && math::IsFinite(vertices_[indices_[t + 1]]) &&
        math::IsFinite(vertices_[indices_[t + 2]]))
      continue;
    // If vertex 0 is not finite and vertex 1 is, triangle (0, 1, 2) becomes (1, 1, 1). The next
    // update starts from the source indices, so a repaired triangle comes back.
    indices_[t] = indices_[t + 1] = indices_[t + 2] = a;
  }
}

void BulletTriangleMesh::Build() {
  scaled_.reset();
  tree_.reset();
  arrays_.reset();
  if (indices_.empty()) return;
  btIndexedMesh part;
  part.m_numTriangles = static_cast<int>(indices_.size() / 3);
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices_.data());
  part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
  part.m_numVertices = static_cast<int>(vertices_.size());
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices_.data());
  part.m_vertexStride = sizeof(Vec3);
  part.m_indexType = PHY_INTEGER;
  part.m_vertexType = PHY_FLOAT;
  arrays_ = std::make_unique<btTriangleIndexVertexArray>();
  arrays_->addIndexedMesh(part, PHY_INTEGER);
  tree_ = std::make_unique<Tree>(arrays_.get(), true);
}

void BulletTriangleMesh::Refit() {
  // Goes through the indices rather than the vertices, so that an unused vertex, finite or not,
  // cannot affect the box.
  Vec3 lo(INFINITY), hi(-INFINITY);
  for (std::uint32_t i : indices_) {
    lo = glm::min(lo, vertices_[i]);
    hi = glm::max(hi, vertices_[i]);
  }
  tree_->Refit(ToBt(lo), ToBt(hi));
}

void BulletTriangleMesh::ApplyScale(const Vec3& scale) {
  if (!tree_) return;
  if (scale == Vec3(1.0f)) {
    scaled_.reset();
  } else if (!scaled_ || scale != scale_) {
    // Build has reset the wrapper, so a new tree gets a new one even at an unchanged scale; a
    // refit keeps it.
    scaled_ = std::make_unique<btScaledBvhTriangleMeshShape>(tree_.get(), ToBt(scale));
  }
  scale_ = scale;
}

}  // namespace kelvaron
