#pragma once
// A slider: a value between MinValue and MaxValue set by dragging along the slider's area; the fill
// rectangle grows to the value and the handle sits at it. Every change raises OnValueChanged with
// the new value (float).
#include "engine/event.hpp"
#include "engine/ui/selectable.hpp"

namespace kelvaron {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
 public:
  float MinValue = 0.0f;
  float MaxValue = 1.0f;
  float Value = 0.0f;
  bool WholeNumbers = false;
  SliderDirection Direction = SliderDirection::LeftToRight;
  Ref<RectTransform> FillRect;
  Ref<RectTransform> HandleRect;
  Event OnValueChanged;

  // Clamps (and rounds for whole numbers); raises OnValueChanged when the value changes.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float NormalizedValue() const;
  void SetNormalizedValue(float normalized) {
    SetValue(MinValue + (MaxValue - MinValue) * normalized);
  }

  // The value at a screen point, along the slider's area (the handle's or fill's parent, or the
  // slider itself).
  float ValueAtScreenPoint(Vec2 screen) const;

  void OnPointerDown(Vec2 screen) override;
  void OnPointerDrag(Vec2 screen) override;
  void Refresh() override;

 private:
  float Constrain(float value) const;
};

}  // namespace kelvaron
