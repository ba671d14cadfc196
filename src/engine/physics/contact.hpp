#pragma once
// A contact that began between two physics bodies, as one of them sees it. Components receive it in
// OnContactBegin, once per pair of bodies that starts touching (a static collider counts as a
// body), on the object of the collider that touched and on its rigid body's object; both sides
// get their own view. At least one of the two is a dynamic rigid body.
#include <vector>

#include "core/math.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Collider;
class Rigidbody;
class SceneObject;

struct ContactPoint {
  Vec3 point{0.0f};         // world space, between the two surfaces
  Vec3 normal{0.0f};        // unit, pointing from the other collider towards this one
  float separation = 0.0f;  // negative while the surfaces overlap, metres
};

struct Contact {
  Ref<Collider> thisCollider;
  Ref<Collider> otherCollider;
  Ref<Rigidbody> otherRigidbody;  // absent when the other collider is static
  // Velocity of the other body minus this one's, just before they touched (m/s).
  Vec3 relativeVelocity{0.0f};
  std::vector<ContactPoint> points;

  // The other collider's body object: its rigid body's object, or its own without one.
  SceneObject* OtherObject() const;
};

}  // namespace kelvaron
