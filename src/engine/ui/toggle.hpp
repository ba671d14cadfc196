#pragma once
// An on/off switch: a tap flips it; its check-mark graphic shows while it is on, and every change
// raises OnValueChanged with the new value.
#include "engine/event.hpp"
#include "engine/ui/selectable.hpp"

namespace kelvaron {

class Toggle : public Selectable {
 public:
  bool IsOn = true;
  Ref<Graphic> CheckMark;  // shown while on
  Event OnValueChanged;    // raised with the new value (bool)

  // Sets the value; raises OnValueChanged when it changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on) { IsOn = on; }
  // Flips the value when interactable; returns whether it did.
  bool Press();

  void OnClick() override { Press(); }
  void Refresh() override;
};

}  // namespace kelvaron
