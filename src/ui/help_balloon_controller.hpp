#pragma once
// A help balloon that fades in and out in about half a second, optionally hides at the first tap,
// and can follow a transform on the screen.
#include "core/math.hpp"
#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class CanvasGroup;
class SceneObject;

class HelpBalloonController : public Component {
 public:
  bool HideOnTap = false;
  bool FadeInOnStart = false;
  Ref<SceneObject> BalloonPosition;
  Vec2 PositionOffset{0.0f, 0.0f};

  void OnCreate() override;
  void Update() override;

  // The balloon's one timed sequence: shows when `show`, hides otherwise.
  Sequence ShowHide(bool show);
  void FadeIn();
  void FadeOut();

  bool Showing() const { return _helpBalloonShowing; }

 private:
  CanvasGroup* Group();
  bool _helpBalloonShowing = true;
  Ref<CanvasGroup> _canvasGroup;
};

}  // namespace kelvaron
