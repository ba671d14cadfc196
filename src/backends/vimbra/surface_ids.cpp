/*
 * Converts a depth scan's surface indices to 16-bit ids, pixel for pixel.
 */
#include "backends/vimbra/surface_ids.hpp"

#include <algorithm>

namespace kelvaron::vimbra {

SurfaceIdImage SurfaceIdsOf(const DepthScan& scan, std::int64_t timestampNs) {
  SurfaceIdImage image;
  image.width = scan.width;
  image.height = scan.height;
  image.timestampNs = timestampNs;
  image.ids.resize(scan.surface.size());
  // Capped before the cast, which would wrap: -1 gives 0, 0 gives 1, 70000 gives 65535.
  std::transform(scan.surface.begin(), scan.surface.end(), image.ids.begin(), [](int s) {
    return std::uint16_t(s < 0 ? 0 : std::min(s + 1, 65535));
  });
  return image;
}

}  // namespace kelvaron::vimbra
