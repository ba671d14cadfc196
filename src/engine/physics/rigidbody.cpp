/*
 * Buffers what callers ask of a body between physics steps. Setters and force calls write into
 * commands_, TakeCommands hands that batch over and empties it, and ReportState overwrites the
 * cached velocities and sleep flag that the getters read. Enabling and disabling the component
 * adds it to and removes it from the PhysicsScene, if there is one.
 */
#include "engine/physics/rigidbody.hpp"

#include "engine/engine.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/reflection.hpp"

namespace kelvaron {

// Sets the cached value as well as the command, so Velocity() returns it at once instead of after
// the next ReportState. A second call before the batch is taken replaces the first.
void Rigidbody::SetVelocity(const Vec3& velocity) {
  velocity_ = velocity;
  commands_.setVelocity = true;
  commands_.velocity = velocity;
  WakeUp();
}

void Rigidbody::SetAngularVelocity(const Vec3& angularVelocity) {
  angularVelocity_ = angularVelocity;
  commands_.setAngularVelocity = true;
  commands_.angularVelocity = angularVelocity;
  WakeUp();
}

// Each mode has its own sum: two Force calls of (1, 0, 0) leave force at (2, 0, 0). The cached
// velocity is not touched, and even a zero vector wakes the body.
void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force:
      commands_.force += force;
      break;
    case ForceMode::Acceleration:
      commands_.acceleration += force;
      break;
    case ForceMode::Impulse:
      commands_.impulse += force;
      break;
    case ForceMode::VelocityChange:
      commands_.velocityChange += force;
      break;
  }
  WakeUp();
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force:
      commands_.torque += torque;
      break;
    case ForceMode::Acceleration:
      commands_.angularAcceleration += torque;
      break;
    case ForceMode::Impulse:
      commands_.angularImpulse += torque;
      break;
    case ForceMode::VelocityChange:
      commands_.angularVelocityChange += torque;
      break;
  }
  WakeUp();
}

void Rigidbody::Sleep() {
  // Sleep and wake exclude each other within a batch and the last call wins, so SetVelocity after
  // Sleep leaves wake set.
  commands_.sleep = true;
  commands_.wake = false;
  sleeping_ = true;
  velocity_ = angularVelocity_ = Vec3(0.0f);
}

void Rigidbody::WakeUp() {
  commands_.wake = true;
  commands_.sleep = false;
  sleeping_ = false;
}

bool Rigidbody::Commands::Any() const {
  const Vec3 zero(0.0f);
  return setVelocity || setAngularVelocity || sleep || wake || force != zero ||
         acceleration != zero || impulse != zero || velocityChange != zero || torque != zero ||
         angularAcceleration != zero || angularImpulse != zero || angularVelocityChange != zero;
}

Rigidbody::Commands Rigidbody::TakeCommands() {
  Commands taken = commands_;
  // Without this reset the accumulated forces would be handed over again with the next batch.
  commands_ = Commands{};
  return taken;
}

void Rigidbody::ReportState(const Vec3& velocity, const Vec3& angularVelocity, bool sleeping) {
  velocity_ = velocity;
  angularVelocity_ = angularVelocity;
  sleeping_ = sleeping;
}

void Rigidbody::OnEnable() {
  if (PhysicsScene* scene = PhysicsScene::Of(GetEngine())) scene->AddRigidbody(*this);
}

void Rigidbody::OnDisable() {
  if (PhysicsScene* scene = PhysicsScene::Of(GetEngine())) scene->RemoveRigidbody(*this);
}

KELVARON_REGISTER_CLASS(Rigidbody, [](auto& c) {
  c.Field("Mass", &Rigidbody::Mass);
  c.Field("Drag", &Rigidbody::Drag);
  c.Field("AngularDrag", &Rigidbody::AngularDrag);
  c.Field("UseGravity", &Rigidbody::UseGravity);
  c.Field("IsKinematic", &Rigidbody::IsKinematic);
  c.Field("Constraints", &Rigidbody::Constraints);
  c.Method("Sleep", &Rigidbody::Sleep);
  c.Method("WakeUp", &Rigidbody::WakeUp);
})

}  // namespace kelvaron
