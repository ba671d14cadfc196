#pragma once
// The collision shape of one collider, kept in step with the collider's settings and its object's
// scale: primitives are made again when they change, mesh colliders refit or rebuild their tree.
#include <cstdint>
#include <memory>

#include "backends/physics/bullet_triangle_mesh.hpp"
#include "core/math.hpp"
#include "engine/physics/collider.hpp"

class btCollisionShape;

namespace kelvaron {

class BulletColliderShape {
 public:
  enum class Change {
    None,
    Refitted,  // same shape object, moved triangles
    Replaced,  // a different shape object (or none)
  };

  BulletColliderShape();
  ~BulletColliderShape();

  // Brings the shape up to date with `collider` under the object's world `scale`.
  Change Update(const Collider& collider, const Vec3& scale);
  // Null when the collider has nothing to collide with (a mesh without triangles).
  btCollisionShape* Shape() const;
  // Where the shape's centre sits in its object's frame: the collider's centre, scaled.
  const Vec3& Offset() const { return _offset; }
  bool IsMesh() const { return _kind == ColliderShapeKind::Mesh; }

 private:
  struct Key {
    ColliderShapeKind kind = ColliderShapeKind::Box;
    Vec3 size{0.0f};  // box size, or sphere radius in x
    std::uint64_t meshVersion = 0;
    Vec3 scale{0.0f};
    bool operator==(const Key&) const = default;
  };
  static Key KeyOf(const Collider& collider, const Vec3& scale);
  Change Rebuild(const Collider& collider, const Key& key);

  ColliderShapeKind _kind = ColliderShapeKind::Box;
  bool _built = false;
  Key _key;
  Vec3 _offset{0.0f};
  std::unique_ptr<btCollisionShape> _primitive;
  std::unique_ptr<BulletTriangleMesh> _mesh;
};

}  // namespace kelvaron
