/*
 * Draws single lines of UTF-8 text into an image in main memory, taking glyph shapes from the
 * font's atlas. Measuring and drawing add up the same advances and kerning, so a measured width
 * matches what is drawn. Centring relies on this: it measures to choose a size and a start, then
 * hands over to DrawText.
 */
#include "engine/ui/text_raster.hpp"

#include <algorithm>
#include <cmath>

#include "core/image.hpp"
#include "engine/rendering/texture.hpp"
#include "engine/ui/font.hpp"

namespace kelvaron {
namespace {

// Mixes a colour component in 0..1 into a byte. With dst 100, src 1 and alpha 0.5 the sum is 50 +
// 127.5 = 177.5, stored as 178.
std::uint8_t Blend(std::uint8_t dst, float src, float alpha) {
  float v = static_cast<float>(dst) * (1.0f - alpha) + std::clamp(src, 0.0f, 1.0f) * 255.0f * alpha;
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// Copies one glyph's coverage onto the image with its top-left texel at (left, top).
void BlendGlyph(Image8& image, const Font& font, const Font::Glyph& g, int left, int top,
                const Color& color) {
  const Texture2D& atlas = *font.Atlas();
  const std::vector<std::uint8_t>& coverage = atlas.RawData();
  const int atlasWidth = atlas.Width();
  for (int row = 0; row < g.height; ++row) {
    const int y = top + row;
    if (y < 0 || y >= image.height) continue;
    for (int col = 0; col < g.width; ++col) {
      const int x = left + col;
      if (x < 0 || x >= image.width) continue;
      const std::size_t texel =
          static_cast<std::size_t>(g.atlasY + row) * atlasWidth + (g.atlasX + col);
      // The atlas is read as one coverage byte per texel; 128 with a colour alpha of 0.5 gives
      // about 0.25.
      const float a = coverage[texel] / 255.0f * color.a;
      if (a <= 0) continue;
      image.At(x, y, 0) = Blend(image.At(x, y, 0), color.r, a);
      image.At(x, y, 1) = Blend(image.At(x, y, 1), color.g, a);
      image.At(x, y, 2) = Blend(image.At(x, y, 2), color.b, a);
      if (image.channels == 4) image.At(x, y, 3) = Blend(image.At(x, y, 3), 1.0f, a);
    }
  }
}

}  // namespace

float MeasureText(Font& font, const std::string& text, int pixelSize) {
  const std::u32string codepoints = DecodeUtf8(text);
  float width = 0;
  for (std::size_t i = 0; i < codepoints.size(); ++i) {
    width += font.GetGlyph(codepoints[i], pixelSize).advance;
    if (i + 1 < codepoints.size())
      width += font.Kerning(codepoints[i], codepoints[i + 1], pixelSize);
  }
  return width;
}

void DrawText(Image8& image, Font& font, const std::string& text, int pixelSize, Vec2 origin,
              const Color& color) {
  if (image.channels < 3 || image.Empty()) return;
  const std::u32string codepoints = DecodeUtf8(text);
  float pen = origin.x;
  for (std::size_t i = 0; i < codepoints.size(); ++i) {
    // The glyph is blended before the next one is asked for: a full atlas is cleared and baked
    // again, which moves earlier glyphs.
    const Font::Glyph& g = font.GetGlyph(codepoints[i], pixelSize);
    if (!g.Empty()) {
      // Glyph boxes are y up from the baseline; image rows run down.
      const int left = static_cast<int>(std::lround(pen + g.bitmapMin.x));
      // With the baseline at row 40 and a glyph top 10 above it, the box starts at row 30.
      const int top = static_cast<int>(std::lround(origin.y - g.bitmapMax.y));
      BlendGlyph(image, font, g, left, top, color);
    }
    pen += g.advance;
    if (i + 1 < codepoints.size()) pen += font.Kerning(codepoints[i], codepoints[i + 1], pixelSize);
  }
}

int DrawTextCentered(Image8& image, Font& font, const std::string& text, int pixelSize,
                     const RectI& box, const Color& color) {
  int size = std::max(1, pixelSize);
  float width = MeasureText(font, text, size);
  // Shrinking stops at 6, so long text can still be wider than the box; x then falls left of the
  // box and the text overhangs both sides equally.
  while (size > 6 && width > static_cast<float>(box.width)) {
    --size;
    width = MeasureText(font, text, size);
  }
  const Font::LineMetrics m = font.Metrics(size);
  const float lineHeight = m.ascent - m.descent;
  const float x = static_cast<float>(box.x) + (static_cast<float>(box.width) - width) * 0.5f;
  // DrawText wants a baseline, not a top edge. Box y 10, height 30, ascent 12 and descent -4 give
  // 10 + 7 + 12 = 29.
  const float baseline =
      static_cast<float>(box.y) + (static_cast<float>(box.height) - lineHeight) * 0.5f + m.ascent;
  DrawText(image, font, text, size, {x, baseline}, color);
  return size;
}

}  // namespace kelvaron
