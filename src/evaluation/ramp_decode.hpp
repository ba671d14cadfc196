#pragma once
// Reading a depth-map colour back to where it lies on the Turbo ramp the depth effects colour
// distances with (ColorRampGenerator::Turbo, the shaders' KvTurbo), for judges of rendered depth
// maps: the nearest of 1001 ramp colours, or none when none lies within `tolerance` levels (per
// channel, of 255) of the pixel, as where a map shows the camera image instead.
#include <array>
#include <optional>

namespace kelvaron::evaluation {

// Position 0..1 on the ramp of an 8-bit RGB colour.
std::optional<float> DecodeTurboRamp(const std::array<int, 3>& rgb, float tolerance = 10.0f);

}  // namespace kelvaron::evaluation
