#pragma once
// The simulation that the engine's physics components take part in. A physics backend implements
// it (platform/physics_world.hpp extends it with stepping) and provides it to the engine as a
// service. Components register while they are enabled; the simulation reads their settings and
// pending commands at each step and reports their state back. Without one, components keep their
// settings and ray casts hit nothing.
#include <optional>
#include <vector>

#include "core/geometry.hpp"
#include "core/math.hpp"
#include "engine/physics/raycast_hit.hpp"

namespace kelvaron {

class Collider;
class Engine;
class Rigidbody;

class PhysicsScene {
 public:
  virtual ~PhysicsScene() = default;

  // The engine's simulation, or null when no backend provides one.
  static PhysicsScene* Of(const Engine& engine);

  virtual void AddRigidbody(Rigidbody& body) = 0;
  virtual void RemoveRigidbody(Rigidbody& body) = 0;
  virtual void AddCollider(Collider& collider) = 0;
  virtual void RemoveCollider(Collider& collider) = 0;

  // Queries see the scene as it is at the call: colliders added, changed or moved since the last
  // step count. `maxDistance` may be infinite; `layerMask` selects the colliders' object layers.
  virtual std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, int layerMask) = 0;
  // Every collider the ray meets, one hit each (its nearest), nearest collider first.
  virtual std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, int layerMask) = 0;

  virtual Vec3 Gravity() const = 0;
  virtual void SetGravity(const Vec3& gravity) = 0;
};

}  // namespace kelvaron
