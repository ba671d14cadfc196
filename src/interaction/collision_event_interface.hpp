#pragma once
// The base of collision feedback components: something that reacts when an object is found to
// intersect the real scene. `collisionPercentage` is the share (0..1) of the object's tested points
// that lie behind the real surface.
#include "engine/component.hpp"

namespace kelvaron {

class SceneObject;

class CollisionEventInterface : public Component {
 public:
  bool EnableAnimation = true;
  float AnimationInSeconds = 0.5f;

  virtual bool IsTriggering() = 0;
  virtual void Stop(SceneObject* collidedObject, float collisionPercentage) = 0;
  virtual void Trigger(SceneObject* collidedObject, float collisionPercentage) = 0;
};

}  // namespace kelvaron
