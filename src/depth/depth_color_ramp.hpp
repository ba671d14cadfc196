#pragma once
// Depth as pictures for people: a Turbo-like colour ramp from near (dark blue) through cyan, green
// and yellow to far (dark red), with black for pixels without depth, and confidence as grey.
// Used by the program's depth dump and anything else that writes depth images to files. The
// depth effects and point clouds on screen colour distances with the polynomial Turbo map of
// effects/color_ramp_generator.hpp instead (no black for missing depth, inputs clamped to 0..1).
#include <array>
#include <cstdint>
#include <vector>

#include "core/image.hpp"

namespace kelvaron {

// The ramp colour of a distance; 0 (or less, or NaN) is black, beyond maxMetres the far end.
std::array<std::uint8_t, 3> DepthRampColor(float metres, float maxMetres);

// A depth array (millimetres, row-major, row 0 first) as an RGB image; an array shorter than
// width x height leaves the rest black.
Image8 DepthToColorImage(const std::vector<std::int16_t>& depth, int width, int height,
                         float maxMetres = 8.0f);
// A confidence array as a grey image (0 black, 255 white).
Image8 ConfidenceToImage(const std::vector<std::uint8_t>& confidence, int width, int height);

}  // namespace kelvaron
