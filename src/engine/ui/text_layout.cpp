/*
 * Turns UTF-8 text into glyph quads. AppendText decodes the string, has BreakLines split it at
 * newlines and wrap each paragraph, then walks the lines from the top and places their glyphs
 * along a pen position. Measuring happens in pixels at the rasterised size, while placement uses
 * the element's own units, so widths and font metrics are divided by the pixel scale in between.
 */
#include "engine/ui/text_layout.hpp"

#include <cmath>

#include "engine/rendering/texture.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/ui_draw_list.hpp"

namespace kelvaron {
namespace {

// Size 14 at scale 1.5 gives 21; the floor of 1 keeps tiny scales from asking the font for size 0.
int PixelSize(const TextStyle& style, float pixelScale) {
  return std::max(1, static_cast<int>(std::lround(style.fontSize * pixelScale)));
}

// Width in pixels at the rasterised size.
float MeasurePixels(Font& font, std::u32string_view text, int px) {
  float w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    w += font.GetGlyph(text[i], px).advance;
    // Kerning applies between neighbours only, so nothing is added after the last glyph.
    // AppendText advances its pen by the same rule, which keeps drawn and measured widths in step.
    if (i + 1 < text.size()) w += font.Kerning(text[i], text[i + 1], px);
  }
  return w;
}

void BreakParagraph(Font& font, const std::u32string& paragraph, float maxPixels, int px, bool wrap,
                    std::vector<std::u32string>& out) {
  if (!wrap || maxPixels <= 0 || MeasurePixels(font, paragraph, px) <= maxPixels) {
    out.push_back(paragraph);
    return;
  }
  // Greedy: as many whole words as fit; a word wider than the line stands alone.
  std::u32string line;
  std::size_t i = 0;
  while (i < paragraph.size()) {
    std::size_t end = paragraph.find(U' ', i);
    if (end == std::u32string::npos) end = paragraph.size();
    std::u32string word = paragraph.substr(i, end - i);
    std::u32string candidate = line.empty() ? word : line + U' ' + word;
    // With a limit of 100, a space of 5 and words 60, 30 and 50 wide, the first two make 95 and
    // share a line; adding the third would make 150, so it starts the next. The empty check keeps
    // an overlong first word from pushing out a blank line.
    if (!line.empty() && MeasurePixels(font, candidate, px) > maxPixels) {
      out.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    i = end + 1;
  }
  // The last line is still pending when the loop ends.
  out.push_back(line);
}

}  // namespace

std::vector<TextLine> BreakLines(Font& font, const std::u32string& text, const TextStyle& style,
                                 float width, float pixelScale) {
  int px = PixelSize(style, pixelScale);
  std::vector<std::u32string> raw;
  std::size_t start = 0;
  // Runs at least once, so empty text yields one empty line and a trailing newline yields an empty
  // last line.
  while (true) {
    std::size_t nl = text.find(U'\n', start);
    BreakParagraph(font, text.substr(start, nl == std::u32string::npos ? nl : nl - start),
                   width * pixelScale, px, style.wrap, raw);
    if (nl == std::u32string::npos) break;
    start = nl + 1;
  }
  std::vector<TextLine> lines;
  for (auto& l : raw) {
    // Back from pixels to own units, the unit of the width passed in.
    float w = MeasurePixels(font, l, px) / pixelScale;
    lines.push_back({std::move(l), w});
  }
  return lines;
}

void AppendText(Font& font, const std::string& utf8, const TextStyle& style,
                const UiElement& element, UiDrawList& list) {
  if (utf8.empty() || style.color.a <= 0) return;
  float pixelScale = element.PixelScale();
  // Guards the division below, and skips elements scaled down to practically nothing.
  if (pixelScale <= 1e-6f) return;
  int px = PixelSize(style, pixelScale);
  // Glyph metrics are in pixels at the rasterised size; the rectangle is in own units.
  float unit = 1.0f / pixelScale;
  std::vector<TextLine> lines =
      BreakLines(font, DecodeUtf8(utf8), style, element.rect.width, pixelScale);
  Font::LineMetrics m = font.Metrics(px);
  float ascent = m.ascent * unit, descent = m.descent * unit;
  float lineHeight = m.LineHeight() * unit * style.lineSpacing;
  float blockHeight = ascent - descent + lineHeight * static_cast<float>(lines.size() - 1);

  const Rect& r = element.rect;
  // Relies on the anchors being numbered row by row, three to a row, from the upper left: 5 gives
  // row 1, column 2, the middle right.
  int row = static_cast<int>(style.alignment) / 3;
  int column = static_cast<int>(style.alignment) % 3;
  // With y up, a block 56 high centred in a rectangle from 0 to 100 has its top at 78 and its
  // bottom at 22.
  float top = row == 0   ? r.yMax()
              : row == 1 ? r.y + (r.height + blockHeight) * 0.5f
                         : r.y + blockHeight;
  float baseline = top - ascent;
  const auto& atlas = font.Atlas();
  float atlasW = static_cast<float>(atlas->Width()), atlasH = static_cast<float>(atlas->Height());

  for (const TextLine& line : lines) {
    float x = column == 0   ? r.x
              : column == 1 ? r.x + (r.width - line.width) * 0.5f
                            : r.xMax() - line.width;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      const Font::Glyph& g = font.GetGlyph(line.text[i], px);
      if (!g.Empty()) {
        Vec2 lo(x + g.bitmapMin.x * unit, baseline + g.bitmapMin.y * unit);
        Vec2 hi(x + g.bitmapMax.x * unit, baseline + g.bitmapMax.y * unit);
        UiQuad q;
        q.corners = {TransformPoint2D(element.toScreen, lo),
                     TransformPoint2D(element.toScreen, {hi.x, lo.y}),
                     TransformPoint2D(element.toScreen, hi),
                     TransformPoint2D(element.toScreen, {lo.x, hi.y})};
        // The bitmap's top row is at atlasY, so the glyph's bottom edge has the larger v.
        float u0 = g.atlasX / atlasW, u1 = (g.atlasX + g.width) / atlasW;
        float vTop = g.atlasY / atlasH, vBottom = (g.atlasY + g.height) / atlasH;
        q.uvs = {Vec2(u0, vBottom), Vec2(u1, vBottom), Vec2(u1, vTop), Vec2(u0, vTop)};
        q.color = style.color;
        q.texture = atlas;
        q.kind = QuadKind::Glyph;
        list.quads.push_back(std::move(q));
      }
      // Outside the check above, so glyphs without a bitmap, such as spaces, still move the pen.
      x += g.advance * unit;
      if (i + 1 < line.text.size()) x += font.Kerning(line.text[i], line.text[i + 1], px) * unit;
    }
    // Y points up, so the next line lies at a smaller value.
    baseline -= lineHeight;
  }
}

}  // namespace kelvaron
