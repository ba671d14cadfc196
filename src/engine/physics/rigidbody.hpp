#pragma once
// A rigid body: puts its object under the physics simulation's control. The colliders on its object
// and on children without a rigid body of their own give it its shape. A dynamic body moves its
// object; a kinematic one follows its object's transform and pushes dynamic bodies out of the way.
//
// Velocities, forces and sleep requests are commands that the simulation takes at its next step;
// the state it reports back (velocities, sleeping) is what the getters read in between.
#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

// Axes the simulation leaves alone, as bit flags for the `Constraints` setting.
enum RigidbodyConstraints : int {
  kConstraintsNone = 0,
  kFreezePositionX = 1 << 1,
  kFreezePositionY = 1 << 2,
  kFreezePositionZ = 1 << 3,
  kFreezeRotationX = 1 << 4,
  kFreezeRotationY = 1 << 5,
  kFreezeRotationZ = 1 << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

enum class ForceMode {
  Force,           // newtons, over the next physics step
  Acceleration,    // m/s², over the next physics step, whatever the mass
  Impulse,         // newton seconds, at once
  VelocityChange,  // m/s, at once, whatever the mass
};

class Rigidbody : public Component {
 public:
  float Mass = 1.0f;          // kilograms
  float Drag = 0.0f;          // velocity decays as e^(-Drag * t)
  float AngularDrag = 0.05f;  // angular velocity decays as e^(-AngularDrag * t)
  bool UseGravity = true;
  bool IsKinematic = false;
  int Constraints = kConstraintsNone;  // RigidbodyConstraints flags

  // World-space velocity (m/s) and angular velocity (radians per second about each world axis).
  Vec3 Velocity() const { return _velocity; }
  void SetVelocity(const Vec3& velocity);
  Vec3 AngularVelocity() const { return _angularVelocity; }
  void SetAngularVelocity(const Vec3& angularVelocity);

  // Forces act through the centre of the body's object. They do nothing to kinematic bodies.
  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

  // A sleeping body rests and costs nothing until something touches it, a command reaches it or
  // it is woken.
  bool IsSleeping() const { return _sleeping; }
  void Sleep();
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

  // ---- Between the component and the simulation ----
  struct Commands {
    bool setVelocity = false;
    bool setAngularVelocity = false;
    Vec3 velocity{0.0f};
    Vec3 angularVelocity{0.0f};
    // Accumulated AddForce / AddTorque calls by mode.
    Vec3 force{0.0f}, acceleration{0.0f}, impulse{0.0f}, velocityChange{0.0f};
    Vec3 torque{0.0f}, angularAcceleration{0.0f}, angularImpulse{0.0f}, angularVelocityChange{0.0f};
    bool sleep = false;
    bool wake = false;
    bool Any() const;
  };
  // The commands given since the last call; the simulation takes them before it steps.
  Commands TakeCommands();
  const Commands& PendingCommands() const { return _commands; }
  // The simulation's state after a step.
  void ReportState(const Vec3& velocity, const Vec3& angularVelocity, bool sleeping);

 private:
  Commands _commands;
  Vec3 _velocity{0.0f};
  Vec3 _angularVelocity{0.0f};
  bool _sleeping = false;
};

}  // namespace kelvaron
