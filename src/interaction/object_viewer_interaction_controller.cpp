/*
 * Turns the first touch into a drag or a rotation of a placed model through a small state machine.
 * SetManipulatedObject leaves Undefined for Placed, the start of a touch picks Dragging or
 * Rotating, and the touch's end returns to Placed. Both actions work on the point where the touch
 * ray meets _objectPlane, so the plane has to be set before a touch is handled.
 */
#include "interaction/object_viewer_interaction_controller.hpp"

#include <cmath>

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/raycast_hit.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "interaction/simple_collision_helper.hpp"

namespace kelvaron {
namespace {

// Drops the height so that only the direction around the vertical axis counts.
Vec3 Horizontal(Vec3 v) {
  v.y = 0.0f;
  return math::Normalized(v);
}

}  // namespace

// With null the state still becomes Placed and the plane goes through the world origin, but Update
// stops at its check for a missing model.
void ObjectViewerInteractionController::SetManipulatedObject(SceneObject* obj) {
  _manipulatedObject = obj;
  if (obj)
    if (auto* collider = obj->GetComponentInChildren<Collider>(true)) collider->SetEnabled(true);
  _manipulationState = ManipulationState::Placed;
  _objectPlane = Plane(Vec3(0, 1, 0), obj ? obj->GetTransform().Position() : Vec3(0.0f));
}

// Undefined stays Undefined, so ending an action cannot switch on touch handling before a model is
// handed over.
void ObjectViewerInteractionController::EndCurrentAction() {
  if (_manipulationState == ManipulationState::Dragging ||
      _manipulationState == ManipulationState::Rotating)
    _manipulationState = ManipulationState::Placed;
}

// Climbs from the touched object towards the root. With A handed over and B beside it in the same
// container, a touch on a mesh inside B climbs to B, whose parent is the container, and returns B.
// A model without a parent has no container, so only that model and its descendants match.
SceneObject* ObjectViewerInteractionController::PlacedModelOf(SceneObject* touched) const {
  SceneObject* model = _manipulatedObject.Get();
  if (!touched || !model) return nullptr;
  const Transform* container = model->GetTransform().Parent();
  for (Transform* t = &touched->GetTransform(); t; t = t->Parent()) {
    if (&t->Object() == model) return model;
    if (container && t->Parent() == container) return &t->Object();
  }
  return nullptr;
}

void ObjectViewerInteractionController::Update() {
  if (_manipulationState == ManipulationState::Undefined) return;
  const Input& input = GetEngine().GetInput();
  SceneObject* model = _manipulatedObject.Get();
  Camera* camera = Camera::Main(GetEngine());
  if (input.TouchCount() == 0 || !model || !model->ActiveInHierarchy() || !camera) {
    EndCurrentAction();
    return;
  }
  const Touch& touch = input.GetTouch(0);
  const Ray ray = camera->ScreenPointToRay(touch.position);
  float enter = 0.0f;
  // planePoint has a meaning only when onPlane is true, so the branches that use it check that
  // first.
  const bool onPlane = _objectPlane.Raycast(ray, enter);
  const Vec3 planePoint = ray.GetPoint(enter);

  switch (touch.phase) {
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
      EndCurrentAction();
      break;
    case TouchPhase::Began: {
      // A touch that hits neither a model nor the plane then leaves the state at Placed.
      EndCurrentAction();
      RaycastHit hit;
      SceneObject* touched = Physics::Raycast(ray, hit) ? PlacedModelOf(hit.Object()) : nullptr;
      if (touched) {
        // The touched model stays the current one after the drag, so a later rotation turns it
        // too.
        _manipulatedObject = touched;
        _objectPlane = Plane(Vec3(0, 1, 0), touched->GetTransform().Position());
        _manipulationState = ManipulationState::Dragging;
      } else if (onPlane) {
        _manipulationState = ManipulationState::Rotating;
        _initialTouchVector = Horizontal(planePoint - GetTransform().Position());
        _initialRotation = model->GetTransform().Rotation();
      }
      break;
    }
    case TouchPhase::Moved:
      if (!onPlane) break;
      if (_manipulationState == ManipulationState::Rotating) {
        const Vec3 v = Horizontal(planePoint - GetTransform().Position());
        float angle = 0.0f;
        Vec3 axis(0, 1, 0);
        // The turn is measured against the direction at the start of the touch and applied to the
        // rotation saved then, so frames don't add up errors. A sweep of 5 degrees turns the model
        // by 50.
        math::ToAngleAxis(math::FromToRotation(v, _initialTouchVector), angle, axis);
        model->GetTransform().SetRotation(
            _initialRotation * math::AngleAxis(_rotationMultiplier * angle, axis));
      } else if (_manipulationState == ManipulationState::Dragging) {
        SceneObject* dragged = _manipulatedObject.Get();
        Mat4 candidate = dragged->GetTransform().LocalToWorldMatrix();
        // Only the translation column changes; the model keeps its rotation and scale in the
        // tested pose.
        candidate[3] = Vec4(planePoint, 1.0f);
        // The test runs before the move, so a refused frame leaves the model at its last accepted
        // position and the drag goes on.
        if (SimpleCollisionHelper::TestCollision(*dragged, candidate) > _maxDragCollision) break;
        dragged->GetTransform().SetPosition(planePoint);
      }
      break;
    default:
      break;
  }
}

KELVARON_REGISTER_CLASS(ObjectViewerInteractionController, [](auto& c) {
  c.Method("EndCurrentAction", &ObjectViewerInteractionController::EndCurrentAction);
})

}  // namespace kelvaron
