/*
 * Converts between pointer positions, a constrained value and the anchors of the fill and handle
 * rectangles. A press or drag maps the screen point to a value, SetValue constrains and stores it,
 * and Refresh turns the stored value back into anchors before the change event goes out. Both
 * directions of the mapping must treat the reversed slider directions alike, or the handle would
 * move away from the pointer.
 */
#include "engine/ui/slider.hpp"

#include <cmath>

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_layout.hpp"

namespace kelvaron {

float Slider::Constrain(float value) const {
  // The limits may be given in either order; std::clamp requires its lower bound first.
  float lo = std::min(MinValue, MaxValue), hi = std::max(MinValue, MaxValue);
  value = std::clamp(value, lo, hi);
  if (WholeNumbers) value = math::Round(value);
  return value;
}

void Slider::SetValueWithoutNotify(float value) {
  Value = Constrain(value);
}

void Slider::SetValue(float value) {
  // Compared after constraining, so with whole numbers a move from 3 to 3.2 rounds back to 3 and
  // raises nothing.
  float v = Constrain(value);
  if (v == Value) return;
  Value = v;
  Refresh();
  OnValueChanged.Invoke(SettingValue(Value));
}

float Slider::NormalizedValue() const {
  // Equal limits would divide by zero below. Reversed limits work: from 10 to 0, a value of 2.5
  // gives 0.75.
  if (MaxValue == MinValue) return 0.0f;
  return math::Clamp01((Value - MinValue) / (MaxValue - MinValue));
}

float Slider::ValueAtScreenPoint(Vec2 screen) const {
  // The parent is measured because the handle and fill themselves move with the value; the
  // handle's parent wins over the fill's.
  const SceneObject* area = &GetObject();
  if (RectTransform* h = HandleRect.Get(); h && h->GetTransform().Parent())
    area = &h->GetTransform().Parent()->Object();
  else if (RectTransform* f = FillRect.Get(); f && f->GetTransform().Parent())
    area = &f->GetTransform().Parent()->Object();
  auto element = ui_layout::Compute(*area, GetEngine().GetInput().ScreenSize());
  Vec2 local;
  // Without a layout or a local point the current value is returned, so a pointer call leaves an
  // already constrained value unchanged.
  if (!element || !element->ScreenToLocal(screen, local)) return Value;
  const Rect& r = element->rect;
  bool horizontal =
      Direction == SliderDirection::LeftToRight || Direction == SliderDirection::RightToLeft;
  float t = horizontal ? (r.width > 0 ? (local.x - r.x) / r.width : 0.0f)
                       : (r.height > 0 ? (local.y - r.y) / r.height : 0.0f);
  t = math::Clamp01(t);
  if (Direction == SliderDirection::RightToLeft || Direction == SliderDirection::TopToBottom)
    t = 1.0f - t;
  // With limits 0 to 10, a point a quarter along gives 2.5 for LeftToRight and 7.5 for
  // RightToLeft.
  return MinValue + (MaxValue - MinValue) * t;
}

void Slider::OnPointerDown(Vec2 screen) {
  Selectable::OnPointerDown(screen);
  SetValue(ValueAtScreenPoint(screen));
}

void Slider::OnPointerDrag(Vec2 screen) {
  if (IsPressed()) SetValue(ValueAtScreenPoint(screen));
}

void Slider::Refresh() {
  Selectable::Refresh();
  float t = NormalizedValue();
  bool reverse =
      Direction == SliderDirection::RightToLeft || Direction == SliderDirection::TopToBottom;
  int axis = Direction == SliderDirection::LeftToRight || Direction == SliderDirection::RightToLeft
                 ? 0
                 : 1;
  if (RectTransform* fill = FillRect.Get()) {
    // At t = 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when reversed; anchors on the other axis
    // are left alone.
    fill->AnchorMin[axis] = reverse ? 1.0f - t : 0.0f;
    fill->AnchorMax[axis] = reverse ? 1.0f : t;
  }
  if (RectTransform* handle = HandleRect.Get()) {
    float at = reverse ? 1.0f - t : t;
    // Equal anchors add nothing to the handle's length on this axis, which leaves it to SizeDelta.
    handle->AnchorMin[axis] = at;
    handle->AnchorMax[axis] = at;
  }
}

template <>
struct EnumNames<SliderDirection> {
  static std::vector<std::pair<std::string, SliderDirection>> Get() {
    return {{"LeftToRight", SliderDirection::LeftToRight},
            {"RightToLeft", SliderDirection::RightToLeft},
            {"BottomToTop", SliderDirection::BottomToTop},
            {"TopToBottom", SliderDirection::TopToBottom}};
  }
};

KELVARON_REGISTER_CLASS(Slider, [](auto& c) {
  c.template Base<Selectable>();
  c.Field("MinValue", &Slider::MinValue);
  c.Field("MaxValue", &Slider::MaxValue);
  c.Field("Value", &Slider::Value);
  c.Field("WholeNumbers", &Slider::WholeNumbers);
  c.Field("Direction", &Slider::Direction);
  c.Field("FillRect", &Slider::FillRect);
  c.Field("HandleRect", &Slider::HandleRect);
  c.Field("OnValueChanged", &Slider::OnValueChanged);
  c.Method("SetValue", &Slider::SetValue);
})

}  // namespace kelvaron
