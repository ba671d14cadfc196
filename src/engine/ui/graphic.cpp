/*
 * Multiplies a graphic's own colour by its control colour, channel by channel; an alpha of 0.5
 * under 0.5 gives 0.25.
 */
#include "engine/ui/graphic.hpp"

#include "engine/reflection.hpp"

namespace kelvaron {

kelvaron::Color Graphic::DrawnColor() const {
  return {Color.r * controlColor_.r, Color.g * controlColor_.g, Color.b * controlColor_.b,
          Color.a * controlColor_.a};
}

KELVARON_REGISTER_CLASS(Graphic, [](auto& c) {
  c.Field("Color", &Graphic::Color);
  c.Field("RaycastTarget", &Graphic::RaycastTarget);
})

}  // namespace kelvaron
