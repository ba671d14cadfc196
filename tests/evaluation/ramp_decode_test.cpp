// Depth-map colours read back to the ramp: every 8-bit ramp colour beyond the ramp's dark near end
// decodes to its own place, and colours off the ramp (the camera image where a map has no depth)
// decode to none.
#include <gtest/gtest.h>

#include <cmath>

#include "evaluation/ramp_decode.hpp"
#include "shared/color_ramp_generator.hpp"

namespace kelvaron::evaluation {
namespace {

TEST(RampDecode, RampColoursDecodeToTheirPlaceAndOthersToNone) {
  for (float x = 0.05f; x <= 1.0f; x += 0.0125f) {
    unsigned char rgb[3];
    ColorRampGenerator::TurboBytes(x, rgb);
    const auto at = DecodeTurboRamp({rgb[0], rgb[1], rgb[2]});
    ASSERT_TRUE(at.has_value()) << x;
    // A ramp step of 0.001 is 6.6 mm of the depth map's 6.6 m; 8-bit colours hold a few of them.
    EXPECT_NEAR(*at, x, 0.004f) << x;
  }
  for (const std::array<int, 3>& off : {std::array<int, 3>{128, 128, 128}, {255, 0, 255}, {255, 255, 255}})
    EXPECT_FALSE(DecodeTurboRamp(off).has_value()) << off[0] << " " << off[1] << " " << off[2];
}

}  // namespace
}  // namespace kelvaron::evaluation
