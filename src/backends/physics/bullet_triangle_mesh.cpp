/*
 * Turns a vertex and index list into a Bullet triangle mesh shape with a bounding volume tree, and
 * keeps it current as the vertices change. An update first compares the new input with the stored
 * copy, then overwrites that copy, and either refits the existing tree or builds a new one before
 * applying the scale. Bullet reads the vertices and indices straight from this object's vectors,
 * so their storage must not move while a tree is in use.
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
  // The bounds must enclose every triangle, as the compressed tree quantizes its nodes within
  // them. The cached local box is set by hand, margin included, because refitting the tree leaves
  // it alone.
  void Refit(const btVector3& lo, const btVector3& hi) {
    getOptimizedBvh()->refit(m_meshInterface, lo, hi);
    btVector3 margin(getMargin(), getMargin(), getMargin());
    m_localAabbMin = lo - margin;
    m_localAabbMax = hi + margin;
  }
};

// Defined here because Tree is an incomplete type outside this file.
BulletTriangleMesh::BulletTriangleMesh() = default;
BulletTriangleMesh::~BulletTriangleMesh() = default;

btCollisionShape* BulletTriangleMesh::Shape() const {
  if (_scaled) return _scaled.get();
  return _tree.get();
}

BulletTriangleMesh::Change BulletTriangleMesh::Update(std::span<const Vec3> vertices,
                                                      std::span<const std::uint32_t> indices,
                                                      const Vec3& scale) {
  // Must run before the copies below overwrite what it compares with. It looks at the indices as
  // given, since the working ones may have been collapsed.
  bool sameTriangles =
      _tree && vertices.size() == _vertices.size() &&
      std::equal(indices.begin(), indices.end(), _sourceIndices.begin(), _sourceIndices.end());
  CopyVertices(vertices);
  if (!sameTriangles) _sourceIndices.assign(indices.begin(), indices.end());
  CollapseNonFiniteTriangles();
  // With no finite vertex the working indices are empty, so Build drops the tree and Shape returns
  // null until a later update brings one.
  bool refit = sameTriangles && !_indices.empty();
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
  _vertices.resize(vertices.size());
  std::copy(vertices.begin(), vertices.end(), _vertices.begin());
}

// A triangle with a non-finite corner cannot be hit; it becomes a point at a finite vertex, so that
// the triangle count, and with it the tree, stays the same.
void BulletTriangleMesh::CollapseNonFiniteTriangles() {
  // In place: the tree's triangle arrays point into this storage.
  _indices.resize(_sourceIndices.size());
  std::copy(_sourceIndices.begin(), _sourceIndices.end(), _indices.begin());
  auto anchor = std::find_if(_vertices.begin(), _vertices.end(), math::IsFinite);
  if (anchor == _vertices.end()) {
    _indices.clear();
    return;
  }
  auto a = static_cast<std::uint32_t>(anchor - _vertices.begin());
  for (std::size_t t = 0; t + 2 < _indices.size(); t += 3) {
    if (math::IsFinite(_vertices[_indices[t]]) && math::IsFinite(_vertices[_indices[t + 1]]) &&
        math::IsFinite(_vertices[_indices[t + 2]]))
      continue;
    // With vertex 0 finite and vertex 5 not, triangle (4, 5, 6) becomes (0, 0, 0).
    _indices[t] = _indices[t + 1] = _indices[t + 2] = a;
  }
}

void BulletTriangleMesh::Build() {
  // Users go before what they point to: the scaled shape refers to the tree, and the tree to the
  // arrays.
  _scaled.reset();
  _tree.reset();
  _arrays.reset();
  if (_indices.empty()) return;
  btIndexedMesh part;
  part.m_numTriangles = static_cast<int>(_indices.size() / 3);
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(_indices.data());
  part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
  part.m_numVertices = static_cast<int>(_vertices.size());
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(_vertices.data());
  part.m_vertexStride = sizeof(Vec3);
  part.m_indexType = PHY_INTEGER;
  part.m_vertexType = PHY_FLOAT;
  _arrays = std::make_unique<btTriangleIndexVertexArray>();
  _arrays->addIndexedMesh(part, PHY_INTEGER);
  _tree = std::make_unique<Tree>(_arrays.get(), true);
}

void BulletTriangleMesh::Refit() {
  Vec3 lo(INFINITY), hi(-INFINITY);
  // Going through the indices leaves out non-finite vertices, which no triangle uses after the
  // collapse.
  for (std::uint32_t i : _indices) {
    lo = glm::min(lo, _vertices[i]);
    hi = glm::max(hi, _vertices[i]);
  }
  _tree->Refit(ToBt(lo), ToBt(hi));
}

void BulletTriangleMesh::ApplyScale(const Vec3& scale) {
  if (!_tree) return;
  if (scale == Vec3(1.0f)) {
    _scaled.reset();
  } else if (!_scaled || scale != _scale) {
    // The wrapper scales the shared tree, so a new scale needs no rebuild.
    _scaled = std::make_unique<btScaledBvhTriangleMeshShape>(_tree.get(), ToBt(scale));
  }
  _scale = scale;
}

}  // namespace kelvaron
