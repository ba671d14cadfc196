#pragma once
// Turns a thrown physics body into a fixed object once it has come to rest, and pins it to the
// real world. At rest means asleep, or slower than _kRestSpeed and _kRestAngularSpeed for
// _kRestSeconds on end: on a triangle mesh made from noisy depth, contacts keep a settled body
// jittering by millimetres, so the physics world's own sleep may never come. The first frame it is
// at rest the body becomes kinematic, the AR runtime is
// hit-tested at the object's screen point (planes within their polygon, feature points with a
// normal), and the object goes under a new anchor object on the hit, keeping its world pose. The
// anchor object is made under the object's old parent (its spawn container), so clearing the
// container clears the anchors too.
//
// Without a rigid body, an AR session, a main camera or a hit, the object stays fixed where it
// came to rest, unanchored. A hit on the back of a detected plane logs "Hit at back of the current
// DetectedPlane" (information) and is not used.
#include "engine/component.hpp"

namespace kelvaron {

class Rigidbody;

class Projectile : public Component {
 public:
  void Start() override;
  void Update() override;

  bool Anchored() const { return _anchored; }
  bool AtRest() const;

  static constexpr float _kRestSpeed = 0.1f;         // m/s
  static constexpr float _kRestAngularSpeed = 1.5f;  // radians per second
  static constexpr float _kRestSeconds = 0.5f;

 private:
  void Anchor();

  Rigidbody* _rigidbody = nullptr;
  bool _anchored = false;
  float _slowSeconds = 0.0f;
};

}  // namespace kelvaron
