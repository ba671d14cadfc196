/*
 * Turns touches into selecting, dragging and twisting placed objects. A single touch that begins
 * on a manipulator's object makes it the class-wide selection, and dragging and twisting then act
 * only while their own object is selected. Both gestures carry state from frame to frame and drop
 * it when the selection or the finger count no longer fits, so the next gesture measures from a
 * fresh reference.
 */
#include "platform/ar/object_manipulation.hpp"

#include <cmath>

#include "core/geometry.hpp"
#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/raycast_hit.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/ui/event_system.hpp"

namespace kelvaron {

Ref<SelectionManipulator> SelectionManipulator::_selected;

SelectionManipulator* SelectionManipulator::Selected() {
  return _selected.Get();
}

void SelectionManipulator::Select() {
  _selected = this;
}

void SelectionManipulator::Deselect() {
  // Clears only its own selection, so disabling an unselected manipulator leaves another object's
  // selection alone.
  if (IsSelected()) _selected = nullptr;
}

void SelectionManipulator::OnDisable() {
  Deselect();
}

bool SelectionManipulator::TouchOverUi(int fingerId) const {
  EventSystem* events = EventSystem::Current(GetEngine());
  return events && events->IsPointerOverObject(fingerId);
}

void SelectionManipulator::Update() {
  const Input& input = GetEngine().GetInput();
  // Only a lone finger's first frame can select, so adding a second finger to twist does not
  // change the selection.
  if (input.TouchCount() != 1) return;
  const Touch& touch = input.GetTouch(0);
  if (touch.phase != TouchPhase::Began || TouchOverUi(touch.fingerId)) return;
  Camera* camera = Camera::Main(GetEngine());
  RaycastHit hit;
  // The ancestry test lets a collider on a child object select this one. A miss changes nothing:
  // tapping empty space keeps the current selection.
  if (camera && Physics::Raycast(camera->ScreenPointToRay(touch.position), hit))
    if (SceneObject* object = hit.Object(); object && object->GetTransform().IsChildOf(&GetTransform()))
      Select();
}

void CollisionAwareManipulator::OnDisable() {
  _dragging = false;
  SelectionManipulator::OnDisable();
}

void CollisionAwareManipulator::Update() {
  // Selection runs first, so the touch that selects the object can also start dragging it in the
  // same frame.
  SelectionManipulator::Update();
  const Input& input = GetEngine().GetInput();
  if (!IsSelected() || input.TouchCount() != 1) {
    _dragging = false;
    return;
  }
  const Touch& touch = input.GetTouch(0);
  Camera* camera = Camera::Main(GetEngine());
  if (!camera) return;
  Transform& transform = GetTransform();
  // The plane sits at the object's current height. When the ray misses it, the point computed
  // below is not used, because both Began and Moved check onPlane.
  const Plane plane(Vec3(0, 1, 0), transform.Position());
  const Ray ray = camera->ScreenPointToRay(touch.position);
  float enter = 0.0f;
  const bool onPlane = plane.Raycast(ray, enter);
  const Vec3 point = ray.GetPoint(enter);
  switch (touch.phase) {
    case TouchPhase::Began:
      _dragging = onPlane && !TouchOverUi(touch.fingerId);
      // Keeps the object from jumping to the finger: at (2, 0, 5) with the finger on (1.5, 0, 5)
      // the offset is (0.5, 0, 0), so a finger at (3, 0, 6) puts it at (3.5, 0, 6).
      if (_dragging) _grabOffset = transform.Position() - point;
      break;
    case TouchPhase::Moved: {
      if (!_dragging || !onPlane) break;
      Vec3 target = point + _grabOffset;
      target.y = transform.Position().y;
      if (_detector) {
        Mat4 candidate = transform.LocalToWorldMatrix();
        // Column 3 holds the translation, so the candidate keeps the current rotation and scale.
        candidate[3] = Vec4(target, 1.0f);
        // A refused step leaves the drag and its offset alive, so a later acceptable finger
        // position moves the object there directly. A fraction equal to the limit is accepted.
        if (_detector->TestCollision(GetObject(), candidate) > MaxCollisionFraction) break;
      }
      transform.SetPosition(target);
      break;
    }
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
      _dragging = false;
      break;
    default:
      break;
  }
}

void RotationManipulator::Update() {
  auto* selected = SelectionManipulator::Selected();
  const Input& input = GetEngine().GetInput();
  // Compares objects, not components, because the selection is a separate component on the same
  // object.
  if (!selected || &selected->GetObject() != &GetObject() || input.TouchCount() != 2) {
    _twisting = false;
    return;
  }
  const Vec2 d = input.GetTouch(1).position - input.GetTouch(0).position;
  // Fingers less than a pixel apart give no usable direction; the frame is skipped and the last
  // angle kept.
  if (glm::dot(d, d) < 1.0f) return;
  const float angle = std::atan2(d.y, d.x) * 57.29578f;
  // The first frame only records the angle. atan2 wraps at 180 degrees, where plain subtraction
  // would read 170 to -170 as -340, hence DeltaAngle.
  if (_twisting) {
    // Fingers turning anticlockwise on the screen turn the object anticlockwise seen from above.
    const float delta = math::DeltaAngle(_lastAngle, angle);
    GetTransform().Rotate(Vec3(0, -delta, 0), true);
  }
  _twisting = true;
  _lastAngle = angle;
}

KELVARON_REGISTER_CLASS(SelectionManipulator, [](auto& c) {
  c.Method("Select", &SelectionManipulator::Select);
  c.Method("Deselect", &SelectionManipulator::Deselect);
})
KELVARON_REGISTER_CLASS(CollisionAwareManipulator, [](auto& c) {
  c.Field("MaxCollisionFraction", &CollisionAwareManipulator::MaxCollisionFraction);
  c.Method("Select", &CollisionAwareManipulator::Select);
  c.Method("Deselect", &CollisionAwareManipulator::Deselect);
})
KELVARON_REGISTER_CLASS(RotationManipulator, [](auto&) {})

}  // namespace kelvaron
