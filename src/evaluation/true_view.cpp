/*
 * Samples the true surface once per screen pixel, so that the searches for smooth spots are
 * lookups in a stored grid. The image measures beside it use the same bottom-left pixel
 * coordinates, with Luminance doing the row flip for GradientEnergy.
 */
#include "evaluation/true_view.hpp"

#include <cmath>

namespace kelvaron::evaluation {

TrueView::TrueView(const vimbra::VimbraFrame& frame, int w, int h)
    : width(w), height(h), samples(std::size_t(w) * std::size_t(h)) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) samples[std::size_t(y) * w + x] = frame.TrueSurfaceAtScreenPixel(x, y);
}

bool TrueView::Smooth(int x, int y, int radius, float step) const {
  // Keeps every probe below inside the grid, as At does no range check.
  if (x < radius || y < radius || x + radius >= width || y + radius >= height) return false;
  const auto& c = At(x, y);
  if (!c.hit) return false;
  // Probes nine points spaced `radius` apart, which must be above 0 for the loops to advance.
  for (int dy = -radius; dy <= radius; dy += radius)
    for (int dx = -radius; dx <= radius; dx += radius)
      if (!At(x + dx, y + dy).hit || std::abs(At(x + dx, y + dy).depth - c.depth) > step) return false;
  return true;
}

Vec2i TrueView::NearestSmoothPixel(float fromY, float toY) const {
  Vec2i best{-1, -1};
  float nearest = 1e9f;
  for (int y = int(height * fromY); y < int(height * toY); y += 3)
    for (int x = 20; x < width - 20; x += 3)
      if (Smooth(x, y, 8, 0.05f) && At(x, y).depth < nearest) {
        nearest = At(x, y).depth;
        best = {x, y};
      }
  return best;
}

float Luminance(const Image8& image, int x, int y) {
  // In an image 585 rows high, y = 0 reads row 584.
  const int row = image.height - 1 - y;
  return 0.299f * image.At(x, row, 0) + 0.587f * image.At(x, row, 1) + 0.114f * image.At(x, row, 2);
}

double GradientEnergy(const Image8& image, const std::function<bool(int, int)>& keep) {
  double sum = 0;
  // Stops one short of the top and right edges, where a neighbour would be missing.
  for (int y = 0; y + 1 < image.height; ++y)
    for (int x = 0; x + 1 < image.width; ++x) {
      if (!keep(x, y)) continue;
      const float c = Luminance(image, x, y);
      const float dx = Luminance(image, x + 1, y) - c, dy = Luminance(image, x, y + 1) - c;
      sum += dx * dx + dy * dy;
    }
  return sum;
}

}  // namespace kelvaron::evaluation
