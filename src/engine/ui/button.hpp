#pragma once
// A push button: a tap released over it (or Press from code and scripts) raises OnClick.
#include "engine/event.hpp"
#include "engine/ui/selectable.hpp"

namespace kelvaron {

class Button : public Selectable {
 public:
  Event OnClickEvent;

  // Raises OnClick when the button is interactable; returns whether it did.
  bool Press();
  void OnClick() override { Press(); }
};

}  // namespace kelvaron
