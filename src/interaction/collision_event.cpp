/*
 * Advances a progress value from 0 to 1 after Trigger and turns the object a little each frame
 * until it gets there.
 */
#include "interaction/collision_event.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

// A call during a spin restarts the full duration with the new object.
void CollisionEvent::Trigger(SceneObject* collidedObject) {
  _manipulatedObject = collidedObject;
  _collisionAnimationProgress = 0.0f;
}

void CollisionEvent::Update() {
  if (_collisionAnimationProgress >= 1.0f || !_manipulatedObject) return;
  const float dt = GetEngine().GetTime().DeltaTime();
  // A zero duration ends the spin at once rather than dividing by zero.
  _collisionAnimationProgress += AnimationInSeconds > 0.0f ? dt / AnimationInSeconds : 1.0f;
  // At the defaults, a 0.02 second frame adds 0.04 progress and 21.6 degrees, about 540 degrees in
  // all.
  if (EnableAnimation)
    _manipulatedObject->GetTransform().Rotate(
        Vec3(0.0f, dt * _degreesPerCircle * RotationNumCircles, 0.0f));
}

KELVARON_REGISTER_CLASS(CollisionEvent, [](auto& c) {
  c.Field("EnableAnimation", &CollisionEvent::EnableAnimation);
  c.Field("AnimationInSeconds", &CollisionEvent::AnimationInSeconds);
  c.Field("RotationNumCircles", &CollisionEvent::RotationNumCircles);
})

}  // namespace kelvaron
