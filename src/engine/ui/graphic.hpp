#pragma once
// A UI graphic: something a canvas draws and pointers can hit. Its colour is multiplied by the
// colour its controls give it (a button's tint, a toggle's check-mark fade) and by the alpha of the
// canvas groups above it.
#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class FontLibrary;
struct UiDrawList;
struct UiElement;

struct UiBuildContext {
  UiDrawList& list;
  FontLibrary& fonts;
};

class Graphic : public Component {
 public:
  kelvaron::Color Color = kelvaron::Color::White();
  // Whether pointers hit this graphic.
  bool RaycastTarget = true;

  // The multiplier set by controls; white when no control changes this graphic.
  const kelvaron::Color& ControlColor() const { return _controlColor; }
  void SetControlColor(const kelvaron::Color& c) { _controlColor = c; }
  // Colour as drawn, before canvas groups.
  kelvaron::Color DrawnColor() const;

  // Appends this graphic's quads; `color` is DrawnColor with the groups' alpha applied.
  virtual void Populate(UiBuildContext& context, const UiElement& element,
                        const kelvaron::Color& color) = 0;

 private:
  kelvaron::Color _controlColor = kelvaron::Color::White();
};

}  // namespace kelvaron
