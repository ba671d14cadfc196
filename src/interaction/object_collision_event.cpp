/*
 * Turns collision reports into a model colour and a button state. Trigger stores the model and the
 * fraction and, for a large fraction, rewinds the animation progress; Update then advances the
 * progress and recolours the stored model while it is below 1. A progress of 1 is the idle state,
 * so Stop ends the animation by setting it.
 */
#include "interaction/object_collision_event.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/renderer.hpp"
#include "shared/button_interaction.hpp"

namespace kelvaron {

const Color ObjectCollisionEvent::_orangeColor{1.0f, 0.5f, 0.0f, 1.0f};

void ObjectCollisionEvent::Trigger(SceneObject* collidedObject, float collisionPercentage) {
  _manipulatedObject = collidedObject;
  _collisionPercentage = collisionPercentage;
  // Every report above 0.2 restarts the flash; a smaller one only updates the stored model and
  // fraction.
  if (collisionPercentage > _midBound) {
    _collisionAnimationProgress = 0.0f;
    if (ButtonInteraction* button = PlaceButton.Get()) button->DisableButton();
  }
}

void ObjectCollisionEvent::Stop(SceneObject*, float) {
  // The stored model is recoloured, not the argument.
  if (_manipulatedObject) SetColor(OriginalColor);
  _collisionAnimationProgress = 1.0f;
  _collisionPercentage = 0.0f;
  if (ButtonInteraction* button = PlaceButton.Get()) button->EnableButton();
}

Color ObjectCollisionEvent::AnimationColor(float progress) const {
  if (EnableAnimation) {
    if (progress < _midBound) {
      // Fades from white to red: progress 0.05 gives 0.15 / 0.2 = 0.75 for green and blue.
      const float b = (_midBound - progress) / _midBound;
      return Color(1.0f, b, b, 1.0f);
    }
    if (progress > _highBound) {
      // Fades back to white: progress 0.9 gives 0.1 / 0.2 = 0.5.
      const float b = (progress - _highBound) / (1.0f - _highBound);
      return Color(1.0f, b, b, 1.0f);
    }
    return Color(1.0f, 0.0f, 0.0f, 1.0f);
  }
  if (_collisionPercentage > _midBound) return Color(1.0f, 0.0f, 0.0f, 1.0f);
  if (_collisionPercentage < _midBound && _collisionPercentage > _lowBound) return _orangeColor;
  return OriginalColor;
}

void ObjectCollisionEvent::Update() {
  if (!IsTriggering() || !_manipulatedObject) return;
  _collisionAnimationProgress += GetEngine().GetTime().DeltaTime() / AnimationInSeconds;
  SetColor(AnimationColor(_collisionAnimationProgress));
}

void ObjectCollisionEvent::SetColor(const Color& color) {
  SceneObject* model = _manipulatedObject.Get();
  auto* renderer = model ? model->GetComponent<Renderer>() : nullptr;
  if (!renderer) return;
  for (Material* material : renderer->GetMaterials())
    if (material) material->SetColor("_Color", color);
}

KELVARON_REGISTER_CLASS(ObjectCollisionEvent, [](auto& c) {
  // The cast is needed because the member is inherited: without it the pointer's type names the
  // base class.
  c.Field("EnableAnimation", static_cast<bool ObjectCollisionEvent::*>(&ObjectCollisionEvent::EnableAnimation));
  c.Field("AnimationInSeconds",
          static_cast<float ObjectCollisionEvent::*>(&ObjectCollisionEvent::AnimationInSeconds));
  c.Field("PlaceButton", &ObjectCollisionEvent::PlaceButton);
  c.Field("OriginalColor", &ObjectCollisionEvent::OriginalColor);
})

}  // namespace kelvaron
