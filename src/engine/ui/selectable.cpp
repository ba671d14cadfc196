/*
 * Works out a control's tint from its flags and its group's state. OnPointerDown only sets the
 * pressed flag; the colour follows at the next Refresh.
 */
#include "engine/ui/selectable.hpp"

#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/graphic.hpp"

namespace kelvaron {

bool Selectable::IsInteractable() const {
  return Interactable && IsActiveAndEnabled() && EffectiveGroupState(GetObject()).interactable;
}

void Selectable::OnPointerDown(Vec2) {
  _pressed = true;
}

Graphic* Selectable::Target() const {
  // An explicit TargetGraphic wins; the result may still be null, so callers check it.
  if (Graphic* g = TargetGraphic.Get()) return g;
  return GetObject().GetComponent<Graphic>();
}

void Selectable::Refresh() {
  Graphic* g = Target();
  if (!g) return;
  if (!IsInteractable())
    g->SetControlColor(Interactable ? NormalColor : DisabledColor);
  else
    g->SetControlColor(_pressed ? PressedColor : NormalColor);
}

// Drops the press so that the control does not come back pressed, and sets NormalColor directly
// because Refresh would choose DisabledColor when Interactable is false.
void Selectable::OnDisable() {
  _pressed = false;
  if (Graphic* g = Target()) g->SetControlColor(NormalColor);
}

KELVARON_REGISTER_CLASS(Selectable, [](auto& c) {
  c.Field("Interactable", &Selectable::Interactable);
  c.Field("TargetGraphic", &Selectable::TargetGraphic);
  c.Field("NormalColor", &Selectable::NormalColor);
  c.Field("PressedColor", &Selectable::PressedColor);
  c.Field("DisabledColor", &Selectable::DisabledColor);
})

}  // namespace kelvaron
