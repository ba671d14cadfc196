/*
 * Multiplies a graphic's own colour by its control colour, channel by channel including alpha, and
 * registers the fields reflection can reach.
 */
#include "engine/ui/graphic.hpp"

#include "engine/reflection.hpp"

namespace kelvaron {

kelvaron::Color Graphic::DrawnColor() const {
  return {Color.r * _controlColor.r, Color.g * _controlColor.g, Color.b * _controlColor.b,
          Color.a * _controlColor.a};
}

KELVARON_REGISTER_CLASS(Graphic, [](auto& c) {
  c.Field("Color", &Graphic::Color);
  c.Field("RaycastTarget", &Graphic::RaycastTarget);
})

}  // namespace kelvaron
