#pragma once
// The base of UI controls (buttons, toggles, sliders): whether they take input, how they tint their
// target graphic in each state, and the pointer calls the event system makes.
#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Graphic;

class Selectable : public Component {
 public:
  bool Interactable = true;
  Ref<Graphic> TargetGraphic;  // the graphic on the same object when unset
  kelvaron::Color NormalColor = kelvaron::Color::White();
  kelvaron::Color PressedColor{0.784f, 0.784f, 0.784f, 1.0f};
  kelvaron::Color DisabledColor{0.784f, 0.784f, 0.784f, 0.502f};

  // Whether pointers and scripts can use the control now: interactable, active and enabled, and
  // not locked by a canvas group.
  bool IsInteractable() const;
  bool IsPressed() const { return _pressed; }

  // Pointer calls from the event system, in screen pixels.
  virtual void OnPointerDown(Vec2 screen);
  virtual void OnPointerDrag(Vec2 /*screen*/) {}
  virtual void OnPointerUp() { _pressed = false; }
  // A press released over the control.
  virtual void OnClick() {}

  // Brings the visuals up to date with the state (tint, fill, check mark); the UI does it every
  // frame before drawing.
  virtual void Refresh();

  void OnDisable() override;

 protected:
  Graphic* Target() const;

 private:
  bool _pressed = false;
};

}  // namespace kelvaron
