/*
 * Turns distances into colours by linear interpolation between fixed stops, and builds images from
 * whole depth or confidence arrays pixel by pixel. Both image builders treat a negative size as 0
 * and copy only the part that array and image have in common.
 */
#include "depth/depth_color_ramp.hpp"

#include <algorithm>
#include <cmath>

namespace kelvaron {
namespace {

struct Stop {
  float t;
  float r, g, b;
};

// Hand-placed stops of a perceptually ordered rainbow (dark ends, bright middle).
constexpr Stop kStops[] = {
    {0.00f, 0.19f, 0.07f, 0.23f}, {0.10f, 0.27f, 0.38f, 0.86f}, {0.25f, 0.10f, 0.73f, 0.86f},
    {0.40f, 0.19f, 0.93f, 0.47f}, {0.55f, 0.64f, 0.99f, 0.23f}, {0.70f, 0.98f, 0.73f, 0.21f},
    {0.85f, 0.91f, 0.32f, 0.05f}, {1.00f, 0.48f, 0.02f, 0.01f},
};

// Adding 0.5 before the cast rounds to the nearest byte: 0.5 becomes 128.
std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

std::array<std::uint8_t, 3> DepthRampColor(float metres, float maxMetres) {
  // The negated comparisons also catch NaN, which would pass a plain "<= 0" test.
  if (!(metres > 0.0f) || !(maxMetres > 0.0f)) return {0, 0, 0};
  const float t = std::min(metres / maxMetres, 1.0f);
  // Starting at 1 guarantees a previous stop, and the loop cannot pass the last one. For 2 m of 8
  // m, t is 0.25, the search ends at i = 2 and f is 1, the colour of the third stop.
  std::size_t i = 1;
  while (i + 1 < std::size(kStops) && kStops[i].t < t) ++i;
  const Stop& a = kStops[i - 1];
  const Stop& b = kStops[i];
  const float f = (t - a.t) / (b.t - a.t);
  return {ToByte(a.r + (b.r - a.r) * f), ToByte(a.g + (b.g - a.g) * f),
          ToByte(a.b + (b.b - a.b) * f)};
}

Image8 DepthToColorImage(const std::vector<std::int16_t>& depth, int width, int height,
                         float maxMetres) {
  Image8 image(std::max(0, width), std::max(0, height), 3);
  const std::size_t n = std::min(depth.size(), image.pixels.size() / 3);
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = DepthRampColor(static_cast<float>(depth[i]) * 0.001f, maxMetres);
    std::copy(c.begin(), c.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(3 * i));
  }
  return image;
}

Image8 ConfidenceToImage(const std::vector<std::uint8_t>& confidence, int width, int height) {
  Image8 image(std::max(0, width), std::max(0, height), 1);
  const std::size_t n = std::min(confidence.size(), image.pixels.size());
  std::copy_n(confidence.begin(), n, image.pixels.begin());
  return image;
}

}  // namespace kelvaron
