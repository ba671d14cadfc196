#pragma once
// A press-and-hold button: while a pointer holds it down (pressed on it and not yet let go),
// OnHold is raised once every frame, so a control can do something for as long as it is held.
// OnPress and OnRelease mark the start and the end of a hold. A hold ends when the pointer lets
// go, wherever it is, or when the button stops being interactable.
#include "engine/event.hpp"
#include "engine/ui/selectable.hpp"

namespace kelvaron {

class HoldButton : public Selectable {
 public:
  Event OnHoldEvent;
  Event OnPressEvent;
  Event OnReleaseEvent;

  // Held in this frame (pressed and interactable).
  bool IsHeld() const { return IsPressed() && IsInteractable(); }

  void OnPointerDown(Vec2 screen) override;
  void OnPointerUp() override;
  void Update() override;
};

}  // namespace kelvaron
