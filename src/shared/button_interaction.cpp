/*
 * Switches a button and its caption between an enabled and a disabled look; both public methods,
 * also reachable by name through reflection, funnel into one private setter.
 */
#include "shared/button_interaction.hpp"

#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/text.hpp"

namespace kelvaron {

void ButtonInteraction::SetState(bool enabled) {
  // Caption and button are looked up afresh on each call and handled independently, so an object
  // that has just one of them still gets that one updated.
  if (Text* text = GetObject().GetComponentInChildren<Text>(true))
    text->Color = enabled ? EnabledTextColor : DisabledTextColor;
  if (Button* button = GetComponent<Button>()) button->SetEnabled(enabled);
}

void ButtonInteraction::EnableButton() {
  SetState(true);
}
void ButtonInteraction::DisableButton() {
  SetState(false);
}

KELVARON_REGISTER_CLASS(ButtonInteraction, [](auto& c) {
  c.Field("EnabledTextColor", &ButtonInteraction::EnabledTextColor);
  c.Field("DisabledTextColor", &ButtonInteraction::DisabledTextColor);
  c.Method("EnableButton", &ButtonInteraction::EnableButton);
  c.Method("DisableButton", &ButtonInteraction::DisableButton);
})

}  // namespace kelvaron
