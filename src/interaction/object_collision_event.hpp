#pragma once
// Collision feedback for a placeable model: while the model sinks into real surfaces (a fraction
// above 0.2 reported by its ObjectCollisionController) it flashes red and PlaceButton is disabled;
// Stop returns the model's materials to OriginalColor and enables the button again. Fractions
// between 0.02 and 0.2 show orange when the animation is off. The colour goes into "_Color" of
// every material of the renderer on the model object itself.
//
// Hooks: every frame (the animation). Without PlaceButton only the colour changes.
#include "core/math.hpp"
#include "engine/ref.hpp"
#include "interaction/collision_event_interface.hpp"

namespace kelvaron {

class ButtonInteraction;
class SceneObject;

class ObjectCollisionEvent : public CollisionEventInterface {
 public:
  static constexpr float _lowBound = 0.02f;
  static constexpr float _midBound = 0.2f;
  static constexpr float _highBound = 0.8f;
  static const Color _orangeColor;

  Ref<ButtonInteraction> PlaceButton;
  Color OriginalColor{1.0f, 1.0f, 1.0f, 1.0f};

  bool IsTriggering() override { return _collisionAnimationProgress < 1.0f; }
  void Trigger(SceneObject* collidedObject, float collisionPercentage) override;
  void Stop(SceneObject* collidedObject, float collisionPercentage) override;
  void Update() override;

  float CollisionPercentage() const { return _collisionPercentage; }
  // The colour the animation shows at a progress, for the stored fraction.
  Color AnimationColor(float progress) const;

 private:
  void SetColor(const Color& color);

  Ref<SceneObject> _manipulatedObject;
  float _collisionAnimationProgress = 1.0f;
  float _collisionPercentage = 0.0f;
};

}  // namespace kelvaron
