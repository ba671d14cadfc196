#pragma once
// A sphere collider of `Radius` around `Center` (local space). Under a non-uniform scale the sphere
// stays round, scaled by the largest axis.
#include "engine/physics/collider.hpp"

namespace kelvaron {

class SphereCollider : public Collider {
 public:
  Vec3 Center{0.0f};
  float Radius = 0.5f;

  ColliderShapeKind ShapeKind() const override { return ColliderShapeKind::Sphere; }
  Bounds WorldBounds() const override;
  Vec3 WorldCenter() const;
  float WorldRadius() const;
};

}  // namespace kelvaron
