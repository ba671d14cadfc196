/*
 * Samples a row-major depth array on a coarse grid and returns its extremes with the sample count.
 */
#include "effects/depth_range_scan.hpp"

#include <algorithm>

namespace kelvaron {

std::optional<DepthRange> ScanDepthRange(const std::vector<std::int16_t>& depth, int width,
                                         int height, int step) {
  if (width <= 0 || height <= 0 || step <= 0 || depth.empty() ||
      depth.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return std::nullopt;
  // Seeded from the first sample the loop visits, so both extremes are real depths; the count
  // starts at 0 because the loop counts that one too.
  DepthRange range{depth[0], depth[0], 0};
  for (int y = 0; y < height; y += step) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; x += step) {
      const int d = depth[row + static_cast<std::size_t>(x)];
      range.min = std::min(range.min, d);
      range.max = std::max(range.max, d);
      ++range.samples;
    }
  }
  return range;
}

}  // namespace kelvaron
