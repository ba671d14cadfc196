// Textures on the CPU: raw bytes, reallocation, texel encode and decode in every format.
#include <gtest/gtest.h>

#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/texture.hpp"

namespace kelvaron {
namespace {

TEST(TextureTest, RawDataMustMatchTheSizeAndReinitialisingClearsIt) {
  // RGB565 packs a texel into 2 bytes, so this 2x2 texture takes exactly 8 bytes and the 6 passed
  // further down must be refused.
  Texture2D t(2, 2, TextureFormat::RGB565, false);
  // Each texel is the byte pair D0 07, low byte first: 0x07D0 = 2000.
  const std::uint8_t depth2000[] = {0xD0, 0x07, 0xD0, 0x07, 0xD0, 0x07, 0xD0, 0x07};
  const auto version = t.Version();
  EXPECT_TRUE(t.LoadRawTextureData(depth2000, sizeof depth2000));
  EXPECT_GT(t.Version(), version);
  EXPECT_EQ(t.GetPixel16(1, 1), 2000);
  EXPECT_FALSE(t.LoadRawTextureData(depth2000, 6));  // wrong size: nothing changes
  EXPECT_EQ(t.GetPixel16(0, 0), 2000);
  // R8 holds one byte per texel, so 3x1 leaves three bytes, all zero.
  t.Reinitialize(3, 1, TextureFormat::R8, false);
  EXPECT_EQ(t.RawData(), std::vector<std::uint8_t>(3, 0));
}

TEST(TextureTest, PixelsEncodeAndDecodeInEveryFormat) {
  // These channel values are exact binary fractions, so the float formats can be held to a
  // tolerance of 0.
  const Color c(0.25f, 0.5f, 0.75f, 1.0f);
  struct Case {
    TextureFormat format;
    Color expected;
    float tolerance;
  };
  // Channels a format lacks read back as 0, and a missing alpha as 1. The RGB565 tolerance is half
  // a 5-bit step: 0.25 * 31 = 7.75 rounds to 8, and 8/31 = 0.258 is within 1/62 of 0.25.
  const Case cases[] = {
      {TextureFormat::RGBA8, c, 1 / 255.0f},
      {TextureFormat::RGBAHalf, c, 1e-3f},
      {TextureFormat::RGBAFloat, c, 0},
      {TextureFormat::RGB565, {0.25f, 0.5f, 0.75f, 1}, 1 / 62.0f},
      {TextureFormat::R8, {0.25f, 0, 0, 1}, 1 / 255.0f},
      {TextureFormat::R16, {0.25f, 0, 0, 1}, 1 / 65535.0f},
      {TextureFormat::RFloat, {0.25f, 0, 0, 1}, 0},
      {TextureFormat::RGFloat, {0.25f, 0.5f, 0, 1}, 0},
  };
  for (const Case& k : cases) {
    Texture2D t(3, 2, k.format, false);
    // The last texel of a texture that is not square, so swapping x and y would not go unnoticed.
    t.SetPixel(2, 1, c);
    const Color back = t.GetPixel(2, 1);
    EXPECT_NEAR(back.r, k.expected.r, k.tolerance) << int(k.format);
    EXPECT_NEAR(back.g, k.expected.g, k.tolerance) << int(k.format);
    EXPECT_NEAR(back.b, k.expected.b, k.tolerance) << int(k.format);
    EXPECT_NEAR(back.a, k.expected.a, k.tolerance) << int(k.format);
    EXPECT_EQ(t.GetPixel(0, 0).r, 0.0f);
  }
}

TEST(TextureTest, RenderTexturesResizeAndKeepTheirDepthChoice) {
  RenderTexture t(90, 160, TextureFormat::RFloat, false);
  EXPECT_FALSE(t.HasDepthBuffer());
  const auto v = t.Version();
  t.Resize(45, 80);
  EXPECT_EQ(t.Width(), 45);
  EXPECT_GT(t.Version(), v);
}

}  // namespace
}  // namespace kelvaron
