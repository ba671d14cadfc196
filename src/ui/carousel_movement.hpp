#pragma once
// The carousel: a ring of demo items turned by dragging across the top fifth of the screen or by
// tapping an item. The ring eases towards a whole ring index; the centred item grows and its
// caption shows; once the ring has rested on the same item for a whole window of
// SecondsBeforeSwitching, that item's scene is requested.
#include <vector>

#include "core/math.hpp"

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Camera;
class SceneButton;
class SceneObject;
class Text;

class CarouselMovement : public Component {
 public:
  static constexpr float kItemAngleStep = 4.5f;

  Ref<Camera> GUICamera;
  Ref<Text> ButtonLabel;
  float SecondsBeforeSwitching = 3.0f;

  void Start() override;
  void Update() override;

  // The carousel's angle rule: the remainder of a / 360 with the sign of a, less 360 above 180.
  static float Wrap(float degrees);
  // The ring index nearest an angle (halves to the even index), before clamping.
  static int SnapIndex(float degrees);

  float Rotation() const;  // R, the ring's local Y rotation, wrapped
  float DestinyRotation() const { return _destinyCarouselRotation; }
  int NegativeHalfNumberOfItems() const { return _negativeHalfNumberOfItens; }
  int PositiveHalfNumberOfItems() const { return _positiveHalfNumberOfItens; }
  SceneObject* CenterButton() const { return _centerButton.Get(); }
  SceneObject* TriggeredCenterButton() const { return _triggeredCenterButton.Get(); }
  bool TouchStarted() const { return _touchStarted; }

 private:
  void SetRotation(float degrees);
  void ScaleAndCaption();
  bool Move();
  void LoadStep();
  int TappedIndex(Vec2 pixel) const;
  SceneObject* HitAt(Vec2 pixel) const;
  Vec2 TextureSize() const;

  std::vector<Ref<SceneButton>> _buttons;
  Ref<SceneObject> _centerButton;
  Ref<SceneObject> _delayedCenterButton;
  Ref<SceneObject> _triggeredCenterButton;
  float _sceneLoadTimer = 0;
  float _clickHoldTimer = 0;
  float _startCursorPosition = 0;
  float _lastCursorPosition = 0;
  float _startCarouselRotation = 0;
  float _destinyCarouselRotation = 0;
  float _carouselVelocity = 0;
  float _carouseltemAngleStep = kItemAngleStep;
  int _negativeHalfNumberOfItens = 3;
  int _positiveHalfNumberOfItens = 3;
  bool _touchStarted = false;
};

}  // namespace kelvaron
