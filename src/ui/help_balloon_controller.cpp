/*
 * Fades a canvas group with a per-frame sequence and keeps the first child at an anchor's
 * position. FadeIn, FadeOut, the start option and a tap all start ShowHide, which also sets the
 * showing flag that Update reads before it reacts to a tap.
 */
#include "ui/help_balloon_controller.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/ui_layout.hpp"

namespace kelvaron {

CanvasGroup* HelpBalloonController::Group() {
  // Looked up on first use, and again while the reference is empty; callers must handle null.
  if (!_canvasGroup) _canvasGroup = GetComponent<CanvasGroup>();
  return _canvasGroup.Get();
}

void HelpBalloonController::OnCreate() {
  if (!FadeInOnStart) return;
  // Without this a group at alpha 1 would skip the fade loop and appear at once.
  if (CanvasGroup* g = Group()) g->Alpha = 0;
  StartSequence(ShowHide(true));
}

void HelpBalloonController::FadeIn() {
  StartSequence(ShowHide(true));
}
void HelpBalloonController::FadeOut() {
  StartSequence(ShowHide(false));
}

Sequence HelpBalloonController::ShowHide(bool show) {
  Engine& engine = GetEngine();
  if (show) {
    // Alpha rises by 2 per second, so a fade from 0 takes about 0.5 s. The group is fetched again
    // after each wait, and the loop ends if it is gone.
    while (Group() && Group()->Alpha <= 0.98f) {
      Group()->Alpha += 2 * engine.GetTime().DeltaTime();
      co_await NextFrame{};
    }
    // The loop can stop short of 1 or step past it, so the exact end value is set here.
    if (CanvasGroup* g = Group()) g->Alpha = 1;
    _helpBalloonShowing = true;
  } else {
    // Cleared before the fade, so that a finger held down does not start another fade-out in each
    // frame.
    _helpBalloonShowing = false;
    while (Group() && Group()->Alpha > 0.02f) {
      Group()->Alpha -= 2 * engine.GetTime().DeltaTime();
      co_await NextFrame{};
    }
    if (CanvasGroup* g = Group()) g->Alpha = 0;
  }
}

void HelpBalloonController::Update() {
  if (HideOnTap && GetEngine().GetInput().TouchCount() > 0 && _helpBalloonShowing)
    StartSequence(ShowHide(false));
  SceneObject* anchor = BalloonPosition.Get();
  if (!anchor || GetTransform().ChildCount() == 0) return;
  Vec3 scale = GetTransform().LocalScale();
  // The offset grows with this object's scale: an offset of 10 at scale 2 moves the balloon by 20.
  Vec2 offset(PositionOffset.x * scale.x, PositionOffset.y * scale.y);
  SceneObject& balloon = GetTransform().Child(0)->Object();
  // On a screen-space canvas the world is the screen: follow the anchor's pivot in pixels.
  Vec2 screen = GetEngine().GetInput().ScreenSize();
  if (auto at = ui_layout::PivotScreenPosition(*anchor, screen);
      at && ui_layout::SetPivotScreenPosition(balloon, *at + offset, screen))
    return;
  // Reached when either screen-position call fails; the offset is then in world units.
  balloon.GetTransform().SetPosition(anchor->GetTransform().Position() + Vec3(offset, 0.0f));
}

KELVARON_REGISTER_CLASS(HelpBalloonController, [](auto& c) {
  c.Field("HideOnTap", &HelpBalloonController::HideOnTap);
  c.Field("FadeInOnStart", &HelpBalloonController::FadeInOnStart);
  c.Field("BalloonPosition", &HelpBalloonController::BalloonPosition);
  c.Field("PositionOffset", &HelpBalloonController::PositionOffset);
  c.Method("FadeIn", &HelpBalloonController::FadeIn);
  c.Method("FadeOut", &HelpBalloonController::FadeOut);
})

}  // namespace kelvaron
