#pragma once
// The physics world: the simulation behind the engine's physics components, as the app and the
// Parts see it. It takes the components' registration, ray casts and gravity from PhysicsScene and
// adds the stepping. A backend provides it to the engine as both PhysicsWorld and PhysicsScene and
// steps it in the engine's physics steps: bodies, colliders and their transforms are read before
// each step, dynamic bodies move their objects after it, and OnContactBegin reaches the
// components of both objects of every pair that began touching.
#include <cstdint>

#include "engine/physics/physics_scene.hpp"

namespace kelvaron {

struct PhysicsStatistics {
  int rigidbodies = 0;
  int sleepingRigidbodies = 0;
  int staticColliders = 0;
  // Collision data of mesh colliders built from scratch, and refitted to moved vertices.
  std::int64_t meshBuilds = 0;
  std::int64_t meshRefits = 0;
};

class PhysicsWorld : public PhysicsScene {
 public:
  // Advances the simulation by `dt` seconds (one engine physics step).
  virtual void Step(float dt) = 0;
  virtual PhysicsStatistics Statistics() const = 0;
};

}  // namespace kelvaron
