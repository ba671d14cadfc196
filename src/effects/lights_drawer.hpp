#pragma once
// A drawer of light options on a UI toggle: it fades in and out (over FadeTime seconds, the linear
// alpha mapped through FadeCurve) and closes when the user touches anything but the drawer, its
// first five controls or the toggle itself. Requests during a fade are ignored; the drawer counts
// as open or closed only once a fade has finished.
//
// Hooks: start (the drawer's canvas group, the event system's selection), every frame (the
// touch-elsewhere check). Without a drawer or canvas group the fades do nothing but finish. A
// curve without keys passes the alpha through unchanged; a drawer with fewer than five children
// checks the ones it has.
#include "engine/animation_curve.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class CanvasGroup;
class SceneObject;

class LightsDrawer : public Component {
 public:
  Ref<SceneObject> LightsDrawerObject;
  float FadeTime = 0.25f;
  AnimationCurve FadeCurve;

  static constexpr int kDrawerControls = 5;

  void ToggleLightsDrawer(bool showLightsDrawer);
  void FadeIn();
  void FadeOut();

  bool IsDrawerOpen() const { return _isDrawerOpen; }
  bool IsFading() const { return _isFading; }

  void Start() override;
  void Update() override;

 private:
  Sequence Fade(float startAlpha, float endAlpha, bool interactiveWhenDone);
  void StartFade(float endAlpha, bool interactiveWhenDone);
  bool IsPartOfDrawer(const SceneObject* object) const;

  Ref<CanvasGroup> _lightsDrawerCG;
  Ref<SceneObject> _selectedObject;
  bool _isFading = false;
  bool _isDrawerOpen = false;
};

}  // namespace kelvaron
