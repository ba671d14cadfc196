#pragma once
// A box collider: a box of `Size` centred on `Center`, both in its object's local space.
#include "engine/physics/collider.hpp"

namespace kelvaron {

class BoxCollider : public Collider {
 public:
  Vec3 Center{0.0f};
  Vec3 Size{1.0f};

  ColliderShapeKind ShapeKind() const override { return ColliderShapeKind::Box; }
  Bounds WorldBounds() const override;
};

}  // namespace kelvaron
