#pragma once
// Turns a thrown physics body into a fixed object once it has come to rest, and pins it to the
// real world: the first frame its rigid body sleeps, the body becomes kinematic, the AR runtime is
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

 private:
  void Anchor();

  Rigidbody* _rigidbody = nullptr;
  bool _anchored = false;
};

}  // namespace kelvaron
