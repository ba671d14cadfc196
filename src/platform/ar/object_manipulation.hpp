#pragma once
// The AR runtime package's object manipulation: components that let the user select a placed
// object and move it with gestures. One object is selected at a time (class-level); gestures act
// on the selected object only and are ignored while a finger is over UI.
//
// - SelectionManipulator: Select() and Deselect(); a tap on a collider of its object selects it.
// - CollisionAwareManipulator (a SelectionManipulator): one finger dragged moves the object over
//   the horizontal plane through its position; with a collision detector, a candidate pose whose
//   collision fraction is above MaxCollisionFraction is refused for that frame, so the object stays
//   where it was last accepted.
// - RotationManipulator: two fingers turning about each other turn the selected object about the
//   world's up axis by the same angle.
//
// The manipulators move their own object; a model placed as its child goes with it.
#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class SceneObject;

// Decides whether an object at a candidate local-to-world pose would intersect the real scene: the
// fraction (0..1) of its sample points behind real surfaces.
class ICollisionDetector {
 public:
  virtual ~ICollisionDetector() = default;
  virtual float TestCollision(const SceneObject& object, const Mat4& candidate) = 0;
};

class SelectionManipulator : public Component {
 public:
  static SelectionManipulator* Selected();
  void Select();
  void Deselect();
  bool IsSelected() const { return Selected() == this; }

  void Update() override;
  void OnDisable() override;

 protected:
  // Whether a touch this frame should go to gestures (not over UI).
  bool TouchOverUi(int fingerId) const;

 private:
  static Ref<SelectionManipulator> _selected;
};

class CollisionAwareManipulator : public SelectionManipulator {
 public:
  float MaxCollisionFraction = 0.1f;

  void SetCollisionDetector(ICollisionDetector* detector) { _detector = detector; }
  ICollisionDetector* CollisionDetector() const { return _detector; }

  void Update() override;
  void OnDisable() override;

 private:
  ICollisionDetector* _detector = nullptr;
  bool _dragging = false;
  Vec3 _grabOffset{0.0f};
};

class RotationManipulator : public Component {
 public:
  void Update() override;

 private:
  bool _twisting = false;
  float _lastAngle = 0.0f;
};

}  // namespace kelvaron
