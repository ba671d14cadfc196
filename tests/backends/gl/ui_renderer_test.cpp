// The UI draw list over the screen: plain and textured quads, glyph coverage, blending.
#include "backends/gl/gl_ui_renderer.hpp"
#include "engine/ui/ui_draw_list.hpp"
#include "gl_fixture.hpp"

namespace kelvaron::testing {
namespace {

// Each test draws a UiDrawList onto a 40 by 20 screen and checks the colours that land there.
// SetUp first blits opaque black, so blended results have a known background. Quad builds the
// geometry, GlUiRenderer draws the list, and Pixel reads the screen back, with y counted up from
// the bottom.
class UiRendererTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    device().ResizeScreen(40, 20);
    auto black = MaterialFrom("Test/Black", R"(
#pass P
#fragment
out vec4 c;
void main() { c = vec4(0.0, 0.0, 0.0, 1.0); }
)");
    device().Blit(nullptr, nullptr, black.get(), 0);
  }
  std::array<int, 4> Pixel(int x, int y) {
    Image8 image = device().ReadScreen();
    // Image rows run from the top down while the tests count y from the bottom: y = 5 on the
    // 20-row screen reads row 14.
    const int row = image.height - 1 - y;
    return {image.At(x, row, 0), image.At(x, row, 1), image.At(x, row, 2), image.At(x, row, 3)};
  }
  static UiQuad Quad(Vec2 lo, Vec2 hi, Color c) {
    UiQuad q;
    q.corners = {Vec2(lo.x, lo.y), Vec2(hi.x, lo.y), Vec2(hi.x, hi.y), Vec2(lo.x, hi.y)};
    q.color = c;
    return q;
  }
};

using Rgba = std::array<int, 4>;

TEST_F(UiRendererTest, QuadsLandAtTheirPixelsAndBlendBackToFront) {
  UiDrawList list;
  list.Clear(40, 20);
  list.quads.push_back(Quad({0, 0}, {20, 10}, Color(1, 0, 0, 1)));
  list.quads.push_back(Quad({10, 0}, {30, 10}, Color(0, 0, 1, 0.5f)));  // over the red
  GlUiRenderer ui(device());
  ui.Draw(list);
  EXPECT_EQ(Pixel(5, 5), (Rgba{255, 0, 0, 255}));
  const Rgba mixed = Pixel(15, 5);
  // Half of the blue goes over half of the red, 0.5 * 255 = 127.5 in each channel, so rounding may
  // go either way.
  EXPECT_NEAR(mixed[0], 128, 1);
  EXPECT_NEAR(mixed[2], 128, 1);
  EXPECT_EQ(Pixel(25, 5)[2], 128);
  EXPECT_EQ(Pixel(5, 15), (Rgba{0, 0, 0, 255}));  // above the quads: untouched
}

TEST_F(UiRendererTest, GlyphsTakeTheirCoverageFromTheAtlasAndImagesTheirTexels) {
  auto atlas = std::make_shared<Texture2D>(2, 1, TextureFormat::R8, false);
  // Point filtering keeps the two texels apart: stretched over 20 pixels, each covers 10, so x = 5
  // sees full coverage and x = 15 the quarter.
  atlas->SetFilter(FilterMode::Point);
  atlas->SetPixel(0, 0, Color(1, 0, 0));     // full coverage
  atlas->SetPixel(1, 0, Color(0.25f, 0, 0));  // a quarter
  auto image = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA8, false);
  image->SetPixel(0, 0, Color(0, 1, 0, 1));
  UiDrawList list;
  list.Clear(40, 20);
  UiQuad glyph = Quad({0, 0}, {20, 20}, Color(1, 1, 1, 1));
  glyph.texture = atlas;
  glyph.kind = QuadKind::Glyph;
  list.quads.push_back(glyph);
  UiQuad picture = Quad({20, 0}, {40, 20}, Color(1, 1, 1, 1));
  picture.texture = image;
  list.quads.push_back(picture);
  GlUiRenderer ui(device());
  ui.Draw(list);
  EXPECT_EQ(Pixel(5, 10), (Rgba{255, 255, 255, 255}));
  // White at coverage 0.25 over black: 0.25 * 255 = 63.75.
  EXPECT_NEAR(Pixel(15, 10)[0], 64, 1);
  EXPECT_EQ(Pixel(30, 10), (Rgba{0, 255, 0, 255}));
}

}  // namespace
}  // namespace kelvaron::testing
