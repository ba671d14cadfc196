// Text drawn into images on the CPU: where the ink lands, how it blends, and fitting to a box.
#include <gtest/gtest.h>

#include "core/image.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/text_raster.hpp"

namespace kelvaron::testing {
namespace {

struct Ink {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
};

// The box of pixels that differ from the background colour.
Ink InkOf(const Image8& image, std::uint8_t background) {
  Ink ink;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.At(x, y, 0) != background) {
        ink.minX = std::min(ink.minX, x);
        ink.maxX = std::max(ink.maxX, x);
        ink.minY = std::min(ink.minY, y);
        ink.maxY = std::max(ink.maxY, y);
        ++ink.count;
      }
  return ink;
}

class TextRasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = fonts.Get();
    if (!font) GTEST_SKIP() << "no UI font on this machine";
  }
  FontLibrary fonts;
  std::shared_ptr<Font> font;
};

TEST_F(TextRasterTest, TextSitsOnItsBaselineFromItsOrigin) {
  Image8 image(200, 60, 3);
  DrawText(image, *font, "Hello", 24, {20, 40}, Color(1, 1, 1, 1));
  Ink ink = InkOf(image, 0);
  ASSERT_GT(ink.count, 50);
  // Capitals rise above the baseline (rows run down), nothing hangs far below it in "Hello".
  EXPECT_NEAR(ink.minX, 20, 3);
  EXPECT_LE(ink.maxY, 41);
  EXPECT_LT(ink.minY, 40 - 12);
  EXPECT_NEAR(ink.maxX - ink.minX, MeasureText(*font, "Hello", 24), 4);
  // Full coverage in the middle of a stroke is the text's colour.
  int white = 0;
  for (std::uint8_t v : image.pixels) white += v == 255;
  EXPECT_GT(white, 20);
}

TEST_F(TextRasterTest, CoverageBlendsOverTheImageAndRaisesAlpha) {
  Image8 image(120, 40, 4);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) image.At(x, y, 2) = 200;  // blue, transparent
  DrawText(image, *font, "Ag", 28, {10, 30}, Color(1, 0, 0, 0.5f));
  int inked = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y, 3) == 0) continue;
      ++inked;
      // Half-strength red over blue: never more than half red, blue dimmed by as much.
      EXPECT_LE(image.At(x, y, 0), 128);
      EXPECT_NEAR(image.At(x, y, 0) + image.At(x, y, 2) * 255 / 200, 255, 3);
    }
  EXPECT_GT(inked, 30);
}

TEST_F(TextRasterTest, CentredTextShrinksToFitItsBox) {
  const RectI box{10, 10, 100, 30};
  struct Case {
    const char* text;
    bool shrinks;
  } cases[] = {{"Fog", false}, {"A caption far too long for the box", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Image8 image(120, 50, 3);
    const int size = DrawTextCentered(image, *font, c.text, 20, box, Color(1, 1, 1, 1));
    EXPECT_EQ(size < 20, c.shrinks);
    Ink ink = InkOf(image, 0);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.minX, box.x - 1);
    EXPECT_LE(ink.maxX, box.x + box.width);
    EXPECT_GE(ink.minY, box.y - 2);
    EXPECT_LE(ink.maxY, box.y + box.height + 2);
    if (!c.shrinks) EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, box.x + box.width / 2.0, 3);
  }
}

TEST_F(TextRasterTest, DrawingOffTheImageIsClipped) {
  Image8 image(30, 20, 3);
  DrawText(image, *font, "Clipped text", 30, {-40, 10}, Color(1, 1, 1, 1));
  DrawText(image, *font, "", 30, {0, 10}, Color(1, 1, 1, 1));
  Image8 grey(10, 10, 1);
  DrawText(grey, *font, "x", 10, {0, 8}, Color(1, 1, 1, 1));  // one channel: left alone
  EXPECT_EQ(InkOf(grey, 0).count, 0);
}

}  // namespace
}  // namespace kelvaron::testing
