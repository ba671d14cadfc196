#pragma once
// The physics world on Bullet. It joins an engine on construction: provides itself as the
// engine's PhysicsWorld and PhysicsScene, steps in the engine's physics steps, and takes in the
// physics components that are already enabled. Destroy it before the engine.
//
//   Engine engine;
//   BulletPhysicsWorld physics(engine);
//
// Each engine step of 0.02 s runs as sub-steps at 100 Hz: at a plain 50 Hz, 10 cm boxes sink into
// what they rest on and spin. Dynamic bodies sweep a sphere for continuous collision detection
// when they move more than their own half thickness in a sub-step, so that small fast bodies do not
// tunnel through thin meshes. A body sleeps once it has stayed within kRestDistance and kRestAngle
// for kSleepDelay, together with the bodies it touches; jitter on triangle meshes does not keep it
// awake, and neighbours that only come close do not either.
#include <memory>

#include "engine/engine_system.hpp"
#include "platform/physics_world.hpp"

namespace kelvaron {

class Engine;

class BulletPhysicsWorld final : public PhysicsWorld, public EngineSystem {
 public:
  static constexpr float kSubStepRate = 100.0f;   // Hz
  static constexpr float kRestDistance = 0.005f;  // metres
  static constexpr float kRestAngle = 0.05f;      // radians, about 3 degrees
  static constexpr float kSleepDelay = 0.5f;      // seconds
  // Rays without a distance limit stop here, where float precision still gives millimetres.
  static constexpr float kMaxRayDistance = 1000.0f;

  explicit BulletPhysicsWorld(Engine& engine);
  ~BulletPhysicsWorld() override;
  BulletPhysicsWorld(const BulletPhysicsWorld&) = delete;
  BulletPhysicsWorld& operator=(const BulletPhysicsWorld&) = delete;

  // PhysicsScene
  void AddRigidbody(Rigidbody& body) override;
  void RemoveRigidbody(Rigidbody& body) override;
  void AddCollider(Collider& collider) override;
  void RemoveCollider(Collider& collider) override;
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, int layerMask) override;
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, int layerMask) override;
  Vec3 Gravity() const override;
  void SetGravity(const Vec3& gravity) override;

  // PhysicsWorld
  void Step(float dt) override;
  PhysicsStatistics Statistics() const override;

  // EngineSystem
  void PhysicsStep(Engine& engine, float dt) override;

  struct State;

 private:
  Engine& _engine;
  std::unique_ptr<State> _state;
};

}  // namespace kelvaron
