/*
 * Fades a canvas group in or out and closes it on a touch elsewhere. Toggle calls and the
 * per-frame check both end in StartFade, which admits one fade at a time and runs it as a
 * sequence. The sequence alone updates _isDrawerOpen, and Update reads that flag to decide whether
 * a touch matters.
 */
#include "effects/lights_drawer.hpp"

#include <algorithm>

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/toggle.hpp"

namespace kelvaron {

void LightsDrawer::Start() {
  if (EventSystem* events = EventSystem::Current(GetEngine()))
    _selectedObject = events->CurrentSelectedObject();
  if (LightsDrawerObject) _lightsDrawerCG = LightsDrawerObject->GetComponent<CanvasGroup>();
}

void LightsDrawer::ToggleLightsDrawer(bool showLightsDrawer) {
  if (showLightsDrawer) FadeIn();
  else FadeOut();
}

void LightsDrawer::FadeIn() { StartFade(1.0f, true); }
void LightsDrawer::FadeOut() { StartFade(0.0f, false); }

void LightsDrawer::StartFade(float endAlpha, bool interactiveWhenDone) {
  if (_isFading) return;
  // Starting from the group's present alpha avoids a jump when it is not exactly 0 or 1; without a
  // group the last finished state stands in.
  const float start = _lightsDrawerCG ? _lightsDrawerCG->Alpha : (_isDrawerOpen ? 1.0f : 0.0f);
  StartSequence(Fade(start, endAlpha, interactiveWhenDone));
}

Sequence LightsDrawer::Fade(float startAlpha, float endAlpha, bool interactiveWhenDone) {
  const double startTime = GetEngine().GetTime().TimeSinceStart();
  _isFading = true;
  while (true) {
    // With FadeTime 0.25 and 0.1 s elapsed, p is 0.4, so a fade from 1 to 0 has a linear alpha of
    // 0.6. A FadeTime of zero or less gives 1 at once, which avoids the division and finishes on
    // the first pass.
    const float p = FadeTime > 0
                        ? static_cast<float>((GetEngine().GetTime().TimeSinceStart() - startTime) / FadeTime)
                        : 1.0f;
    const float linear = math::Lerp(startAlpha, endAlpha, p);
    // The curve maps the linear alpha, not the time.
    const float alpha = FadeCurve.Length() > 0 ? FadeCurve.Evaluate(linear) : linear;
    if (CanvasGroup* group = _lightsDrawerCG.Get()) group->Alpha = alpha;
    if (p >= 1) {
      // Interactable and _isDrawerOpen change only on this last pass; during the fade the sequence
      // leaves both as they were.
      if (CanvasGroup* group = _lightsDrawerCG.Get()) group->Interactable = interactiveWhenDone;
      _isDrawerOpen = interactiveWhenDone;
      _isFading = false;
      co_return;
    }
    co_await EndOfFrame{};
  }
}

bool LightsDrawer::IsPartOfDrawer(const SceneObject* object) const {
  const SceneObject* drawer = LightsDrawerObject.Get();
  if (!object) return false;
  // The toggle's own object counts as part of the drawer, so pressing it is left to the toggle and
  // does not also trigger the close in Update.
  if (object == drawer || object == &GetObject()) return true;
  if (!drawer) return false;
  const auto& children = drawer->GetTransform().Children();
  // Only direct children count: with eight the first five are checked, with three all three.
  const int checked = std::min<int>(kDrawerControls, static_cast<int>(children.size()));
  for (int i = 0; i < checked; ++i)
    if (&children[static_cast<std::size_t>(i)]->Object() == object) return true;
  return false;
}

void LightsDrawer::Update() {
  if (EventSystem* events = EventSystem::Current(GetEngine()))
    _selectedObject = events->CurrentSelectedObject();
  if (GetEngine().GetInput().TouchCount() == 0 || !_isDrawerOpen) return;
  // No selection at all counts as elsewhere, because IsPartOfDrawer returns false for null.
  if (IsPartOfDrawer(_selectedObject.Get())) return;
  // _isDrawerOpen stays true until the fade ends, so a held touch can get here again; StartFade
  // drops those repeats while _isFading is set.
  FadeOut();
  if (auto* toggle = GetComponent<Toggle>()) toggle->SetIsOn(false);
}

KELVARON_REGISTER_CLASS(LightsDrawer, [](auto& c) {
  c.Field("LightsDrawerObject", &LightsDrawer::LightsDrawerObject);
  c.Field("FadeTime", &LightsDrawer::FadeTime);
  c.Field("FadeCurve", &LightsDrawer::FadeCurve);
  c.Method("ToggleLightsDrawer", &LightsDrawer::ToggleLightsDrawer);
})

}  // namespace kelvaron
