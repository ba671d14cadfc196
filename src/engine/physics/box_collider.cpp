/*
 * Computes a box collider's world bounds and registers its fields by name.
 */
#include "engine/physics/box_collider.hpp"

#include "engine/reflection.hpp"
#include "engine/transform.hpp"

namespace kelvaron {

Bounds BoxCollider::WorldBounds() const {
  // Size (-2, 4, 6) gives half extents (1, 2, 3), so negative sizes still yield valid bounds.
  return TransformBounds(GetTransform().LocalToWorldMatrix(), {Center, glm::abs(Size) * 0.5f});
}

KELVARON_REGISTER_CLASS(BoxCollider, [](auto& c) {
  c.template Base<Collider>();
  c.Field("Center", &BoxCollider::Center);
  c.Field("Size", &BoxCollider::Size);
})

}  // namespace kelvaron
