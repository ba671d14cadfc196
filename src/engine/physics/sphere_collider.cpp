/*
 * Derives the sphere's world-space centre, radius and bounds from its local fields and the
 * object's current transform on each call.
 */
#include "engine/physics/sphere_collider.hpp"

#include "engine/reflection.hpp"
#include "engine/transform.hpp"

namespace kelvaron {

Vec3 SphereCollider::WorldCenter() const {
  return GetTransform().TransformPoint(Center);
}

float SphereCollider::WorldRadius() const {
  Vec3 scale = glm::abs(GetTransform().LossyScale());
  // Absolute values keep the radius non-negative under mirroring: Radius 0.5 with scale (1, -3, 2)
  // gives 1.5.
  return std::abs(Radius) * std::max({scale.x, scale.y, scale.z});
}

Bounds SphereCollider::WorldBounds() const {
  return {WorldCenter(), Vec3(WorldRadius())};
}

KELVARON_REGISTER_CLASS(SphereCollider, [](auto& c) {
  c.template Base<Collider>();
  c.Field("Center", &SphereCollider::Center);
  c.Field("Radius", &SphereCollider::Radius);
})

}  // namespace kelvaron
