#pragma once
// Touch manipulation of placed models, shared by the placement demo and the object viewer. After a
// model is handed over (SetManipulatedObject), a touch that begins on a placed model (the handed
// model or another child of its container) drags that model over the horizontal plane through its
// position, refusing any frame's move that would put more than a tenth of its collider's sample
// points behind real surfaces; a touch that begins elsewhere on that plane rotates the model, ten
// times as far as the finger sweeps around this controller's object. Colliders of other objects
// (the room's depth mesh, thrown objects) never start a drag.
//
// Hooks: every frame. Until a model is handed over, touches are ignored (state Undefined).
#include "core/geometry.hpp"
#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class SceneObject;

class ObjectViewerInteractionController : public Component {
 public:
  enum class ManipulationState { Undefined = 0, Placed = 1, Dragging = 2, Rotating = 3 };
  static constexpr float _rotationMultiplier = 10.0f;
  // A drag is refused when more of the model's sample points than this lie behind real surfaces.
  static constexpr float _maxDragCollision = 0.1f;

  void SetManipulatedObject(SceneObject* obj);
  void EndCurrentAction();
  void Update() override;

  ManipulationState State() const { return _manipulationState; }
  SceneObject* ManipulatedObject() const { return _manipulatedObject.Get(); }

 private:
  // The placed model a touched object belongs to, or null when it is not one.
  SceneObject* PlacedModelOf(SceneObject* touched) const;

  Ref<SceneObject> _manipulatedObject;
  Plane _objectPlane{Vec3(0, 1, 0), 0.0f};
  ManipulationState _manipulationState = ManipulationState::Undefined;
  Vec3 _initialTouchVector{0.0f};
  Quat _initialRotation{1, 0, 0, 0};
};

}  // namespace kelvaron
