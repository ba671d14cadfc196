/*
 * Turns pointer calls and the frame update into press, hold and release events, on top of the
 * pressed flag kept by the base.
 */
#include "engine/ui/hold_button.hpp"

#include "engine/reflection.hpp"

namespace kelvaron {

void HoldButton::OnPointerDown(Vec2 screen) {
  Selectable::OnPointerDown(screen);
  if (IsInteractable()) OnPressEvent.Invoke();
}

void HoldButton::OnPointerUp() {
  // Must be read before the base call, which clears the pressed flag.
  const bool wasHeld = IsPressed();
  Selectable::OnPointerUp();
  if (wasHeld) OnReleaseEvent.Invoke();
}

void HoldButton::Update() {
  if (IsHeld()) OnHoldEvent.Invoke();
}

KELVARON_REGISTER_CLASS(HoldButton, [](auto& c) {
  c.template Base<Selectable>();
  c.Field("OnHold", &HoldButton::OnHoldEvent);
  c.Field("OnPress", &HoldButton::OnPressEvent);
  c.Field("OnRelease", &HoldButton::OnReleaseEvent);
})

}  // namespace kelvaron
