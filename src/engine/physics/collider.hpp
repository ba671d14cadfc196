#pragma once
// The base of colliders: the shapes that physics bodies collide with and ray casts hit. A collider
// belongs to the nearest enabled rigid body on its object or a parent and moves with it; without
// one it is static and stays where its object is (moving the object moves it).
#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class Rigidbody;

enum class ColliderShapeKind { Box, Sphere, Mesh };

class Collider : public Component {
 public:
  virtual ColliderShapeKind ShapeKind() const = 0;
  // The rigid body that moves this collider, or null when the collider is static.
  Rigidbody* AttachedRigidbody() const;
  // Axis-aligned box around the collider in world space, at its object's current transform.
  virtual Bounds WorldBounds() const = 0;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // The axis-aligned box around `local` after `localToWorld`.
  static Bounds TransformBounds(const Mat4& localToWorld, const Bounds& local);
};

}  // namespace kelvaron
