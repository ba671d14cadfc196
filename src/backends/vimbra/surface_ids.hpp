#pragma once
// Which world surface each depth pixel sees: an image the size of the depth images, row 0 at the
// top, holding the surface's index in World::surfaces plus one, 0 where the ray meets nothing.
// It comes from the same scan as the depth images (the lagged one when the profile lags), so
// pixel (x, y) names the surface whose depth the smoothed depth shows there before the profile's
// losses. Virtual objects are the engine's, not the world's: they do not appear.
#include <cstdint>
#include <vector>

#include "backends/vimbra/depth_sensor.hpp"

namespace kelvaron::vimbra {

struct SurfaceIdImage {
  int width = 0;
  int height = 0;
  std::int64_t timestampNs = 0;
  std::vector<std::uint16_t> ids;  // row-major; surface index + 1, 0 = nothing
  std::uint16_t At(int x, int y) const { return ids[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Indices past 65534 (no world has as many surfaces) are written as 65535.
SurfaceIdImage SurfaceIdsOf(const DepthScan& scan, std::int64_t timestampNs);

}  // namespace kelvaron::vimbra
