/*
 * Ties colliders to the simulation while they are enabled, finds the body that moves them, and
 * supplies the bounds arithmetic for derived shapes.
 */
#include "engine/physics/collider.hpp"

#include "engine/engine.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/reflection.hpp"

namespace kelvaron {

// Walks from the collider's own object up to the root. A destroyed or disabled body is passed over
// and the search continues, so a parent's body can take its place.
Rigidbody* Collider::AttachedRigidbody() const {
  for (const Transform* t = &GetTransform(); t; t = t->Parent())
    for (const auto& c : t->Object().Components())
      if (auto* body = dynamic_cast<Rigidbody*>(c.get()))
        if (!body->IsDestroyed() && body->IsActiveAndEnabled()) return body;
  return nullptr;
}

void Collider::OnEnable() {
  if (PhysicsScene* scene = PhysicsScene::Of(GetEngine())) scene->AddCollider(*this);
}

void Collider::OnDisable() {
  if (PhysicsScene* scene = PhysicsScene::Of(GetEngine())) scene->RemoveCollider(*this);
}

// Absolute values stop opposite signs from cancelling: a 90 degree turn about z takes extents (1,
// 2, 3) to (2, 1, 3).
Bounds Collider::TransformBounds(const Mat4& m, const Bounds& local) {
  Bounds world;
  world.center = Vec3(m * Vec4(local.center, 1.0f));
  // Each world extent is the sum of the box's extents projected onto that axis.
  for (int row = 0; row < 3; ++row)
    world.extents[row] = std::abs(m[0][row]) * local.extents.x +
                         std::abs(m[1][row]) * local.extents.y +
                         std::abs(m[2][row]) * local.extents.z;
  return world;
}

KELVARON_REGISTER_CLASS(Collider, [](auto&) {})

}  // namespace kelvaron
