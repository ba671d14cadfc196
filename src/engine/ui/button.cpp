/*
 * Lets a press through only while the button is interactable; a refused press raises nothing and
 * returns false.
 */
#include "engine/ui/button.hpp"

#include "engine/reflection.hpp"

namespace kelvaron {

bool Button::Press() {
  if (!IsInteractable()) return false;
  OnClickEvent.Invoke();
  return true;
}

KELVARON_REGISTER_CLASS(Button, [](auto& c) {
  c.template Base<Selectable>();
  c.Field("OnClick", &Button::OnClickEvent);
})

}  // namespace kelvaron
