/*
 * Turns small canvases into UI draw lists and checks the resulting quads: their order, colour,
 * corners, glyph placement and atlas coordinates. Most tests set up objects through the fixture,
 * call Build and read the list that ui holds; immediate labels are added to that same list
 * afterwards. Positions are in pixels on a 1000 by 2000 screen with y growing upwards. Line
 * breaking, UTF-8 decoding and font lookup are tested directly, without a canvas.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/rendering/texture.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "ui_fixture.hpp"

namespace kelvaron::testing {
namespace {

class DrawListTest : public UiFixture {
 protected:
  // The quads describe the objects as they were at the time of the build, so tests call this again
  // after a change.
  const UiDrawList& Build() {
    ui.Build(engine);
    return ui.DrawList();
  }
  // The pointers lead into the list's own vector, so they must not be used after the list is
  // rebuilt or grows.
  static std::vector<const UiQuad*> Glyphs(const UiDrawList& list) {
    std::vector<const UiQuad*> out;
    for (const UiQuad& q : list.quads)
      if (q.kind == QuadKind::Glyph) out.push_back(&q);
    return out;
  }
  // Bounds of glyph quads: min x, min y, max x, max y.
  static Vec4 Extent(const std::vector<const UiQuad*>& glyphs) {
    // Starts inside out, so the first corner replaces all four values. With no glyphs the box
    // stays inverted.
    Vec4 e(1e9f, 1e9f, -1e9f, -1e9f);
    for (const UiQuad* q : glyphs)
      for (Vec2 c : q->corners)
        e = Vec4(std::min(e.x, c.x), std::min(e.y, c.y), std::max(e.z, c.x), std::max(e.w, c.y));
    return e;
  }
};

TEST_F(DrawListTest, ImagesDrawInOrderWithGroupAlpha) {
  SceneObject* back = Box("Back", {0, 0}, {200, 100});
  back->AddComponent<Image>()->Color = Color(1, 0, 0, 0.8f);
  back->AddComponent<CanvasGroup>()->Alpha = 0.5f;
  SceneObject* hidden = Box("Hidden", {0, 0}, {10, 10});
  hidden->AddComponent<Image>();
  hidden->SetActive(false);

  SceneObject* overlay = Create("Overlay");
  overlay->AddComponent<Canvas>()->SortingOrder = 1;
  // Anchors from (0, 0) to (1, 1) with no offset stretch the element over the whole canvas, hence
  // the corner at (1000, 2000) below.
  SceneObject* front = Element("Front", overlay, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  front->AddComponent<Image>()->Color = Color(0, 0, 1, 1);
  // Created first but sorted below the overlay.
  const UiDrawList& list = Build();
  ASSERT_EQ(list.quads.size(), 2u);
  // The group's alpha multiplies the image's own: 0.8 * 0.5 = 0.4.
  EXPECT_EQ(list.quads[0].color, Color(1, 0, 0, 0.4f));
  // A 200 by 100 box centred at (500, 1000) starts at 500 - 100 = 400 and 1000 - 50 = 950. Corner
  // 0 is the minimum and corner 2 lies opposite.
  EXPECT_EQ(list.quads[0].corners[0], Vec2(400, 950));
  EXPECT_EQ(list.quads[1].corners[2], Vec2(1000, 2000));
  EXPECT_EQ(list.screenWidth, 1000);

  // Disabling this canvas removes just its own image; the overlay is a canvas of its own and still
  // draws.
  canvas->SetEnabled(false);
  EXPECT_EQ(Build().quads.size(), 1u);
}

TEST_F(DrawListTest, TextGlyphsSampleTheAtlasAndFollowTheAlignment) {
  SceneObject* box = Box("Label", {0, 0}, {600, 200});  // 200..800 x 900..1100
  auto* text = box->AddComponent<Text>();
  text->Content = "Kelvaron";
  text->FontSize = 40;
  text->Color = Color(1, 1, 1, 1);

  text->Alignment = TextAnchor::UpperLeft;
  auto glyphs = Glyphs(Build());
  ASSERT_EQ(glyphs.size(), 8u);
  // Kept as a value, because the glyph pointers belong to this build and the text is built again
  // below.
  Vec4 upperLeft = Extent(glyphs);
  EXPECT_NEAR(upperLeft.x, 200, 6);
  EXPECT_LE(upperLeft.w, 1100.5f);
  EXPECT_GT(upperLeft.w, 1100 - 20);
  // The atlas holds the glyph's coverage where the quad samples it.
  const UiQuad& k = *glyphs[0];
  const auto& atlas = *std::static_pointer_cast<Texture2D>(k.texture);
  EXPECT_EQ(atlas.Format(), TextureFormat::R8);
  // The average of two opposite corners is the centre of the glyph's area in the atlas. The 7 by 7
  // texels around it are searched, since the exact centre may fall between strokes.
  Vec2 mid = (k.uvs[0] + k.uvs[2]) * 0.5f;
  int covered = 0;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx)
      covered +=
          atlas.GetPixel(int(mid.x * atlas.Width()) + dx, int(mid.y * atlas.Height()) + dy).r >
          0.5f;
  EXPECT_GT(covered, 3);

  text->Alignment = TextAnchor::LowerRight;
  Vec4 lowerRight = Extent(Glyphs(Build()));
  EXPECT_NEAR(lowerRight.z, 800, 6);
  // Alignment may move the text but must not change its width.
  EXPECT_NEAR(lowerRight.z - lowerRight.x, upperLeft.z - upperLeft.x, 1e-3f);
  EXPECT_LT(lowerRight.y, 900 + 20);
  EXPECT_GE(lowerRight.y, 899.5f);
}

TEST_F(DrawListTest, LongTextWrapsAtWordsWithinTheWidth) {
  auto font = ui.Fonts().Get();
  ASSERT_TRUE(font);
  TextStyle style;
  style.fontSize = 20;
  auto lines = BreakLines(*font, DecodeUtf8("depth of field and relighting"), style, 150, 1.0f);
  ASSERT_GE(lines.size(), 2u);
  for (const auto& l : lines)
    EXPECT_LE(l.width, 150.0f) << std::string(l.text.begin(), l.text.end());
  // With wrapping off even a width of 1 breaks nothing, so the two lines come from the newline
  // alone.
  style.wrap = false;
  EXPECT_EQ(BreakLines(*font, DecodeUtf8("a b\nc"), style, 1, 1.0f).size(), 2u);
  // The two bytes of the degree sign become one code point, and the stray byte becomes the
  // replacement character instead of ending the decoding.
  EXPECT_EQ(DecodeUtf8("°x\xff"), std::u32string(U"\u00B0x\uFFFD"));
}

TEST_F(DrawListTest, ImmediateLabelsMeasureFromTheTopLeft) {
  ui.Gui().BeginPass(const_cast<UiDrawList&>(Build()), ui.Fonts());
  GuiStyle style;
  style.fontSize = 40;
  ui.Gui().Label(Rect{0, 0, 1000, 40}, "12.3 ms", style);
  ui.Gui().EndPass();
  ASSERT_EQ(ui.Gui().Labels().size(), 1u);
  Vec4 e = Extent(Glyphs(ui.DrawList()));
  // Label rectangles count y from the top while quads count it from the bottom, so 0..40 becomes
  // 1960..2000.
  EXPECT_GT(e.y, 2000 - 45);
  EXPECT_LE(e.w, 2000.5f);
  EXPECT_LT(e.x, 10);
}

TEST_F(DrawListTest, AMissingFontIsReportedOnceAndTheDefaultStandsIn) {
  auto fallback = ui.Fonts().Get("/no/such/font.ttf");
  EXPECT_EQ(ui.Fonts().Get("/no/such/font.ttf"), fallback);
  EXPECT_EQ(log.Count("cannot read font /no/such/font.ttf"), 1);
  // The result may be null where no usable font is installed, so the comparison is made only when
  // there is one.
  if (fallback) EXPECT_EQ(fallback, ui.Fonts().Get("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
}

}  // namespace
}  // namespace kelvaron::testing
