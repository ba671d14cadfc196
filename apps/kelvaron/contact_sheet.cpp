/*
 * Lays out frames in a grid of equal cells, each a picture area with a caption strip below it.
 * BuildContactSheet fixes the grid and the tile shape first and fills the background. Then each
 * tile's frame is shrunk with ScaleDown and copied in with Paste, or a dark red block with a note
 * is painted where there is no frame.
 */
#include "contact_sheet.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/text_raster.hpp"

namespace kelvaron::app {
namespace {

constexpr int kGap = 12;
constexpr int kLabelHeight = 34;
constexpr std::uint8_t kBackground[3] = {24, 26, 30};

void Fill(Image8& image, int x0, int y0, int w, int h, const std::uint8_t (&rgb)[3]) {
  for (int y = std::max(0, y0); y < std::min(image.height, y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(image.width, x0 + w); ++x)
      for (int c = 0; c < 3; ++c) image.At(x, y, c) = rgb[c];
}

// Does no clipping, unlike Fill: the tile must fit inside the sheet. Only the first three channels
// are copied.
void Paste(Image8& sheet, const Image8& tile, int x0, int y0) {
  for (int y = 0; y < tile.height; ++y)
    for (int x = 0; x < tile.width; ++x)
      for (int c = 0; c < 3; ++c) sheet.At(x0 + x, y0 + y, c) = tile.At(x, y, c);
}

}  // namespace

Image8 ScaleDown(const Image8& source, int width, int height) {
  Image8 out(std::max(1, width), std::max(1, height), 3);
  if (source.Empty() || source.channels < 3) return out;
  const double sx = static_cast<double>(source.width) / out.width;
  const double sy = static_cast<double>(source.height) / out.height;
  for (int y = 0; y < out.height; ++y) {
    const int y0 = static_cast<int>(y * sy);
    // Each target row covers source rows y0 up to but not including y1, rounded outwards, so
    // neighbours can share a row: 10 rows into 4 gives 0-2, 2-4, 5-7 and 7-9. The minimum of one
    // row keeps the average defined when enlarging.
    const int y1 =
        std::max(y0 + 1, std::min(source.height, static_cast<int>(std::ceil((y + 1) * sy))));
    for (int x = 0; x < out.width; ++x) {
      const int x0 = static_cast<int>(x * sx);
      const int x1 =
          std::max(x0 + 1, std::min(source.width, static_cast<int>(std::ceil((x + 1) * sx))));
      double sum[3] = {0, 0, 0};
      for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx)
          for (int c = 0; c < 3; ++c) sum[c] += source.At(xx, yy, c);
      const double n = static_cast<double>((y1 - y0) * (x1 - x0));
      for (int c = 0; c < 3; ++c)
        out.At(x, y, c) = static_cast<std::uint8_t>(std::lround(sum[c] / n));
    }
  }
  return out;
}

Image8 BuildContactSheet(const std::vector<SheetTile>& tiles, Font* font, int tileWidth,
                         int columns) {
  const int n = static_cast<int>(tiles.size());
  // No more columns than tiles, but at least one, so an empty list still gives a sheet with room
  // for one cell. Rows round up: 9 tiles in 4 columns need (9 + 3) / 4 = 3.
  columns = std::clamp(columns, 1, std::max(1, n));
  const int rows = std::max(1, (n + columns - 1) / columns);
  // Tiles take the shape of the first frame (all frames of one run share the screen's).
  double aspect = 2.0;
  for (const SheetTile& t : tiles)
    if (t.frame && !t.frame->Empty()) {
      aspect = static_cast<double>(t.frame->height) / t.frame->width;
      break;
    }
  // With a 1080 x 2400 first frame, a width of 240 gives a height of 533; a later frame of another
  // shape is stretched to fit.
  const int tileHeight = static_cast<int>(std::lround(tileWidth * aspect));
  const int cellHeight = tileHeight + kLabelHeight;
  Image8 sheet(kGap + columns * (tileWidth + kGap), kGap + rows * (cellHeight + kGap), 3);
  Fill(sheet, 0, 0, sheet.width, sheet.height, kBackground);

  for (int i = 0; i < n; ++i) {
    const SheetTile& t = tiles[i];
    const int x0 = kGap + (i % columns) * (tileWidth + kGap);
    const int y0 = kGap + (i / columns) * (cellHeight + kGap);
    if (t.frame && !t.frame->Empty()) {
      Paste(sheet, ScaleDown(*t.frame, tileWidth, tileHeight), x0, y0);
    } else {
      Fill(sheet, x0, y0, tileWidth, tileHeight, {70, 22, 26});
      if (font)
        DrawTextCentered(sheet, *font, t.note.empty() ? "no frame" : t.note, 20,
                         {x0 + 8, y0 + tileHeight / 2 - 16, tileWidth - 16, 32},
                         Color(1, 0.75f, 0.75f, 1));
    }
    if (font)
      DrawTextCentered(sheet, *font, t.caption, 20,
                       {x0, y0 + tileHeight + 2, tileWidth, kLabelHeight - 4},
                       Color(0.95f, 0.95f, 0.95f, 1));
  }
  return sheet;
}

}  // namespace kelvaron::app
