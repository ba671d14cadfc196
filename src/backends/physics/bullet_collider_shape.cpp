/*
 * Builds the Bullet shape for a collider and decides how much of it must change. Update condenses
 * the settings that affect the geometry into a Key and stops if it equals the last one; otherwise
 * Rebuild makes a new primitive or passes the geometry to the triangle mesh. At most one of
 * _primitive and _mesh is set, and Shape returns whichever it is.
 */
#include "backends/physics/bullet_collider_shape.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>

#include "backends/physics/bullet_math.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/physics/sphere_collider.hpp"

namespace kelvaron {
namespace {

// Degenerate sizes would give degenerate inertia; the smallest shape is a tenth of a millimetre.
constexpr float kMinimumExtent = 1e-4f;

float MaxComponent(const Vec3& v) {
  return std::max({v.x, v.y, v.z});
}

}  // namespace

BulletColliderShape::BulletColliderShape() = default;
BulletColliderShape::~BulletColliderShape() = default;

btCollisionShape* BulletColliderShape::Shape() const {
  if (_mesh) return _mesh->Shape();
  return _primitive.get();
}

// Fields that a kind does not use keep their defaults, so they cannot make two keys differ.
BulletColliderShape::Key BulletColliderShape::KeyOf(const Collider& collider, const Vec3& scale) {
  Key key;
  key.kind = collider.ShapeKind();
  key.scale = scale;
  switch (key.kind) {
    case ColliderShapeKind::Box:
      key.size = static_cast<const BoxCollider&>(collider).Size;
      break;
    case ColliderShapeKind::Sphere:
      key.size = Vec3(static_cast<const SphereCollider&>(collider).Radius, 0.0f, 0.0f);
      break;
    case ColliderShapeKind::Mesh:
      key.meshVersion = static_cast<const MeshCollider&>(collider).GeometryVersion();
      break;
  }
  return key;
}

BulletColliderShape::Change BulletColliderShape::Update(const Collider& collider,
                                                        const Vec3& scale) {
  Key key = KeyOf(collider, scale);
  // The centre is not part of the key: moving it changes only _offset, and Update may still return
  // None.
  switch (key.kind) {
    case ColliderShapeKind::Box:
      _offset = static_cast<const BoxCollider&>(collider).Center * scale;
      break;
    case ColliderShapeKind::Sphere:
      _offset = static_cast<const SphereCollider&>(collider).Center * scale;
      break;
    case ColliderShapeKind::Mesh:
      _offset = Vec3(0.0f);
      break;
  }
  if (_built && key == _key) return Change::None;
  return Rebuild(collider, key);
}

BulletColliderShape::Change BulletColliderShape::Rebuild(const Collider& collider, const Key& key) {
  // Kept only to compare addresses; the shape behind it may be destroyed below.
  btCollisionShape* before = _built ? Shape() : nullptr;
  // Has to be worked out before _kind and _built are overwritten.
  bool kindChanged = !_built || key.kind != _kind;
  _kind = key.kind;
  _key = key;
  _built = true;
  Vec3 absScale = glm::abs(key.scale);
  switch (key.kind) {
    case ColliderShapeKind::Box: {
      _mesh.reset();
      // Bullet takes half extents, and negative sizes or scales count as positive: size (2, 1, -4)
      // under scale (1, -3, 1) gives (1, 1.5, 2).
      Vec3 half = glm::max(glm::abs(key.size) * absScale * 0.5f, Vec3(kMinimumExtent));
      // btBoxShape keeps its outer size and shrinks its margin for small boxes.
      _primitive = std::make_unique<btBoxShape>(ToBt(half));
      return Change::Replaced;
    }
    case ColliderShapeKind::Sphere: {
      _mesh.reset();
      // A sphere cannot stretch, so the largest axis decides: radius 0.5 under scale (1, 2, -3)
      // gives 1.5.
      float radius = std::max(std::abs(key.size.x) * MaxComponent(absScale), kMinimumExtent);
      _primitive = std::make_unique<btSphereShape>(radius);
      return Change::Replaced;
    }
    case ColliderShapeKind::Mesh: {
      _primitive.reset();
      // An existing triangle mesh is kept, since only that one can be refitted.
      if (kindChanged || !_mesh) _mesh = std::make_unique<BulletTriangleMesh>();
      const auto& mesh = static_cast<const MeshCollider&>(collider);
      auto change = _mesh->Update(mesh.Vertices(), mesh.Indices(), key.scale);
      if (Shape() != before || !Shape()) return Change::Replaced;
      return change == BulletTriangleMesh::Change::Refitted ? Change::Refitted : Change::Replaced;
    }
  }
  return Change::Replaced;
}

}  // namespace kelvaron
