#pragma once
// Spins an object about its own up axis for AnimationInSeconds after Trigger, at
// RotationNumCircles turns per second (frame clock). A triggered object that has been destroyed
// stops the spin.
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class SceneObject;

class CollisionEvent : public Component {
 public:
  bool EnableAnimation = true;
  float AnimationInSeconds = 0.5f;
  float RotationNumCircles = 3.0f;

  void Trigger(SceneObject* collidedObject);
  bool IsTriggering() const { return _collisionAnimationProgress < 1.0f; }
  void Update() override;

 private:
  static constexpr float _degreesPerCircle = 360.0f;
  Ref<SceneObject> _manipulatedObject;
  float _collisionAnimationProgress = 1.0f;
};

}  // namespace kelvaron
