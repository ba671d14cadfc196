// The carousel's demo list and its cards, apart from the base scene.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/font.hpp"
#include "support/engine_fixture.hpp"
#include "ui/demo_catalog.hpp"

namespace kelvaron::testing {
namespace {

class DemoCatalogTest : public EngineFixture {};

TEST_F(DemoCatalogTest, ListsDemosInOrderAndDropsDuplicateNames) {
  files.Write("demos/a.json", R"({"name": "Fog", "objects": []})");
  files.Write("demos/b.json", R"({"name": "Fog", "caption": "Fog again", "objects": []})");
  files.Write("demos/c.json", R"({"name": "Laser", "color": "red", "objects": []})");
  files.Write("demos/d.json", R"({"objects": []})");
  files.Write("demos/e.json", R"([1, 2])");
  auto demos = DemoCatalog::ListDemos(files.Path() / "demos", {"Laser", "Missing"});
  std::vector<std::string> names;
  for (const auto& d : demos) names.push_back(d.name);
  // Named ones first; a file without a name is named after itself; a list is no scene, but is
  // still offered, so that choosing it reports the failure.
  EXPECT_EQ(names, (std::vector<std::string>{"Laser", "Fog", "d", "e"}));
  EXPECT_TRUE(log.Contains("are both named \"Fog\""));
  EXPECT_TRUE(log.Contains("c.json: /color: expected [r, g, b]"));
  EXPECT_FALSE(demos[3].error.empty());
  // Demos without a colour of their own get different ones.
  EXPECT_NE(demos[1].color, demos[2].color);
  EXPECT_TRUE(DemoCatalog::ListDemos(files.Path() / "nowhere", {}).empty());
  EXPECT_TRUE(log.Contains("No demo scenes: cannot list"));
}

TEST_F(DemoCatalogTest, ACardShowsItsCaptionInWhiteOnItsColourWithRoundCorners) {
  FontLibrary fonts;
  auto font = fonts.Get();
  const Color teal(0.1f, 0.6f, 0.7f);
  Image8 card = DemoCatalog::DrawCard(128, "Depth Map", teal, font.get());
  ASSERT_EQ(card.width, 128);
  ASSERT_EQ(card.channels, 4);
  EXPECT_EQ(card.At(0, 0, 3), 0);
  EXPECT_EQ(card.At(127, 127, 3), 0);
  EXPECT_EQ(card.At(64, 2, 3), 255);
  // The card's own colour at its edge, shaded a little from top to bottom.
  EXPECT_NEAR(card.At(4, 64, 1) / 255.0, teal.g, 0.1);
  EXPECT_GT(card.At(64, 4, 1), card.At(64, 123, 1));
  if (!font) GTEST_SKIP() << "no UI font on this machine";
  // Two lines of white text around the middle.
  int whiteAbove = 0, whiteBelow = 0;
  for (int y = 20; y < 108; ++y)
    for (int x = 10; x < 118; ++x)
      if (card.At(x, y, 0) > 240 && card.At(x, y, 1) > 240) (y < 64 ? whiteAbove : whiteBelow)++;
  EXPECT_GT(whiteAbove, 20);
  EXPECT_GT(whiteBelow, 20);
}

// A long caption wraps onto more lines instead of shrinking: each line stays tall enough to read on
// a card seen small at the side of the ring.
TEST_F(DemoCatalogTest, ALongCaptionWrapsAtALegibleSize) {
  FontLibrary fonts;
  auto font = fonts.Get();
  if (!font) GTEST_SKIP() << "no UI font on this machine";
  const int size = 192;
  Image8 card = DemoCatalog::DrawCard(size, "Tap a surface: the character walks to every tap",
                                      Color(0.2f, 0.5f, 0.3f), font.get());
  // Bands of rows with white text in them: the lines.
  std::vector<int> bands;
  bool inBand = false;
  for (int y = 0; y < size; ++y) {
    bool white = false;
    for (int x = 0; x < size && !white; ++x)
      white = card.At(x, y, 0) > 230 && card.At(x, y, 1) > 230 && card.At(x, y, 2) > 230;
    if (white && !inBand) bands.push_back(0);
    if (white) ++bands.back();
    inBand = white;
  }
  EXPECT_GE(bands.size(), 3u);
  for (int height : bands) EXPECT_GE(height, size / 14) << "a line too small to read";
}

}  // namespace
}  // namespace kelvaron::testing
