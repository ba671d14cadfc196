/*
 * Keeps a switch's value, its check mark and its change event in step: a press goes through
 * SetIsOn, which stores, refreshes, then notifies.
 */
#include "engine/ui/toggle.hpp"

#include "engine/reflection.hpp"
#include "engine/ui/graphic.hpp"

namespace kelvaron {

void Toggle::SetIsOn(bool on) {
  if (IsOn == on) return;
  IsOn = on;
  // Refreshing first means listeners find the check mark already matching the new value.
  Refresh();
  OnValueChanged.Invoke(SettingValue(on));
}

bool Toggle::Press() {
  if (!IsInteractable()) return false;
  SetIsOn(!IsOn);
  return true;
}

void Toggle::Refresh() {
  Selectable::Refresh();
  if (Graphic* mark = CheckMark.Get()) {
    kelvaron::Color c = mark->ControlColor();
    c.a = IsOn ? 1.0f : 0.0f;
    mark->SetControlColor(c);
  }
}

KELVARON_REGISTER_CLASS(Toggle, [](auto& c) {
  c.template Base<Selectable>();
  c.Field("IsOn", &Toggle::IsOn);
  c.Field("CheckMark", &Toggle::CheckMark);
  c.Field("OnValueChanged", &Toggle::OnValueChanged);
  c.Method("SetIsOn", &Toggle::SetIsOn);
})

}  // namespace kelvaron
