// The colour ramp that shows depth to people: black without depth, dark near, bright middle,
// dark red far, clamped past the range.
#include <gtest/gtest.h>

#include <cmath>

#include "depth/depth_color_ramp.hpp"

namespace kelvaron {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

int Brightness(const Rgb& c) {
  return c[0] + c[1] + c[2];
}

TEST(DepthColorRamp, BlackWithoutDepthAndClampedPastTheRange) {
  for (float m : {0.0f, -1.0f, std::nanf("")}) EXPECT_EQ(DepthRampColor(m, 8.0f), (Rgb{0, 0, 0}));
  EXPECT_EQ(DepthRampColor(1.0f, 0.0f), (Rgb{0, 0, 0}));
  EXPECT_EQ(DepthRampColor(8.0f, 8.0f), DepthRampColor(30.0f, 8.0f));
  // Near is blue, far is red, and even the darkest end is distinguishable from "no depth".
  const Rgb nearest = DepthRampColor(0.01f, 8.0f);
  const Rgb farthest = DepthRampColor(8.0f, 8.0f);
  EXPECT_GT(nearest[2], nearest[0]);
  EXPECT_GT(farthest[0], farthest[2]);
  EXPECT_GT(Brightness(nearest), 60);
  EXPECT_GT(Brightness(farthest), 60);
  EXPECT_GT(Brightness(DepthRampColor(4.0f, 8.0f)), Brightness(farthest));
}

TEST(DepthColorRamp, NeighbouringDistancesGetNeighbouringColours) {
  // Continuous: no jumps between 1 cm steps; distinct: a metre apart differs clearly.
  for (float m = 0.01f; m < 8.0f; m += 0.01f) {
    const Rgb a = DepthRampColor(m, 8.0f), b = DepthRampColor(m + 0.01f, 8.0f);
    for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(a[c] - b[c]), 4) << m;
  }
  for (float m = 0.5f; m < 7.0f; m += 1.0f) {
    const Rgb a = DepthRampColor(m, 8.0f), b = DepthRampColor(m + 1.0f, 8.0f);
    EXPECT_GT(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 60) << m;
  }
}

TEST(DepthColorRamp, ImagesFromArrays) {
  const std::vector<std::int16_t> depth{0, 1000, 2000, 8000, -5, 3000};
  const Image8 image = DepthToColorImage(depth, 3, 2);
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  ASSERT_EQ(image.channels, 3);
  EXPECT_EQ(image.At(0, 0, 0) + image.At(0, 0, 1) + image.At(0, 0, 2), 0);
  const Rgb two = DepthRampColor(2.0f, 8.0f);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(image.At(2, 0, c), two[c]);
  EXPECT_EQ(image.At(1, 1, 0) + image.At(1, 1, 1) + image.At(1, 1, 2), 0);  // negative: none

  // A short array leaves the rest black; confidence is grey as it is.
  const Image8 partial = DepthToColorImage({1000}, 2, 2);
  EXPECT_EQ(partial.At(1, 1, 0), 0);
  const Image8 confidence = ConfidenceToImage({0, 128, 255}, 3, 1);
  EXPECT_EQ(confidence.channels, 1);
  EXPECT_EQ(confidence.pixels, (std::vector<std::uint8_t>{0, 128, 255}));
}

}  // namespace
}  // namespace kelvaron
