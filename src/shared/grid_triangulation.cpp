/*
 * Builds the triangle index list of a regular vertex grid; the unsigned variant converts the
 * signed result, so both keep one order.
 */
#include "shared/grid_triangulation.hpp"

namespace kelvaron {

std::vector<std::int32_t> GenerateGridTriangles(int width, int height) {
  std::vector<std::int32_t> indices;
  // Tested before the reserve, where a negative factor cast to size_t would become huge.
  if (width < 2 || height < 2) return indices;
  indices.reserve(static_cast<std::size_t>(width - 1) * static_cast<std::size_t>(height - 1) * 6);
  for (int y = 0; y < height - 1; ++y)
    for (int x = 0; x < width - 1; ++x) {
      // In a 3 x 2 grid the quad at x = 1 has b = 1 and gives 1, 2, 4 and 2, 5, 4.
      const std::int32_t b = y * width + x;
      indices.insert(indices.end(), {b, b + 1, b + width, b + 1, b + width + 1, b + width});
    }
  return indices;
}

std::vector<std::uint32_t> GenerateGridIndices(int width, int height) {
  const std::vector<std::int32_t> triangles = GenerateGridTriangles(width, height);
  return std::vector<std::uint32_t>(triangles.begin(), triangles.end());
}

}  // namespace kelvaron
