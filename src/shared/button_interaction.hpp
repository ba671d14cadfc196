#pragma once
// Greys out a button: disabling it switches its button component off and its caption to the
// disabled colour; enabling it does the reverse.
#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class ButtonInteraction : public Component {
 public:
  Color EnabledTextColor = Color(0, 0, 0, 1);
  Color DisabledTextColor = Color(150.0f / 255, 150.0f / 255, 150.0f / 255, 1);

  void EnableButton();
  void DisableButton();

 private:
  void SetState(bool enabled);
};

}  // namespace kelvaron
