#pragma once
// What a physics ray cast reports about one collider it hit.
#include "core/math.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Collider;
class Rigidbody;
class SceneObject;

struct RaycastHit {
  Vec3 point{0.0f};       // world space
  Vec3 normal{0.0f};      // unit surface normal at the point, facing the ray's origin
  float distance = 0.0f;  // from the ray's origin, metres
  Ref<Collider> collider;
  int triangleIndex = -1;  // the triangle of a mesh collider; -1 for other shapes

  Collider* GetCollider() const { return collider.Get(); }
  // The rigid body that moves the collider, or null for a static collider.
  Rigidbody* GetRigidbody() const;
  // The object the hit belongs to: the rigid body's object, or the collider's own without one.
  SceneObject* Object() const;
};

}  // namespace kelvaron
