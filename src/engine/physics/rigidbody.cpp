/*
 * Buffers what callers ask of a body until the simulation collects it. Setters and force calls
 * fill _commands and wake the body; TakeCommands hands over the batch and clears it, and
 * ReportState overwrites the cached velocities and sleeping flag that the getters return. Enabling
 * and disabling add the body to the PhysicsScene and remove it, or do nothing when the engine has
 * none.
 */
#include "engine/physics/rigidbody.hpp"

#include "engine/engine.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/reflection.hpp"

namespace kelvaron {

void Rigidbody::SetVelocity(const Vec3& velocity) {
  // The cached value changes at once, so Velocity() agrees with the request before the simulation
  // has taken it. A second call replaces the first, whereas forces add up.
  _velocity = velocity;
  _commands.setVelocity = true;
  _commands.velocity = velocity;
  WakeUp();
}

void Rigidbody::SetAngularVelocity(const Vec3& angularVelocity) {
  _angularVelocity = angularVelocity;
  _commands.setAngularVelocity = true;
  _commands.angularVelocity = angularVelocity;
  WakeUp();
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  // Each mode has its own sum: forces of 2 and 3 along x give 5, and an impulse added between them
  // stays separate.
  switch (mode) {
    case ForceMode::Force:
      _commands.force += force;
      break;
    case ForceMode::Acceleration:
      _commands.acceleration += force;
      break;
    case ForceMode::Impulse:
      _commands.impulse += force;
      break;
    case ForceMode::VelocityChange:
      _commands.velocityChange += force;
      break;
  }
  WakeUp();
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force:
      _commands.torque += torque;
      break;
    case ForceMode::Acceleration:
      _commands.angularAcceleration += torque;
      break;
    case ForceMode::Impulse:
      _commands.angularImpulse += torque;
      break;
    case ForceMode::VelocityChange:
      _commands.angularVelocityChange += torque;
      break;
  }
  WakeUp();
}

void Rigidbody::Sleep() {
  _commands.sleep = true;
  // Sleep and wake requests exclude each other, so the later call wins. Forces already pending
  // stay in the batch.
  _commands.wake = false;
  _sleeping = true;
  _velocity = _angularVelocity = Vec3(0.0f);
}

void Rigidbody::WakeUp() {
  _commands.wake = true;
  _commands.sleep = false;
  _sleeping = false;
}

bool Rigidbody::Commands::Any() const {
  const Vec3 zero(0.0f);
  // Forces that cancel out to zero still count, because adding them left a wake or a later sleep
  // request set.
  return setVelocity || setAngularVelocity || sleep || wake || force != zero ||
         acceleration != zero || impulse != zero || velocityChange != zero || torque != zero ||
         angularAcceleration != zero || angularImpulse != zero || angularVelocityChange != zero;
}

Rigidbody::Commands Rigidbody::TakeCommands() {
  Commands taken = _commands;
  _commands = Commands{};
  return taken;
}

void Rigidbody::ReportState(const Vec3& velocity, const Vec3& angularVelocity, bool sleeping) {
  _velocity = velocity;
  _angularVelocity = angularVelocity;
  _sleeping = sleeping;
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
