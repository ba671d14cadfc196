#pragma once
// The index layout of a W x H vertex grid, shared by every grid mesh (depth meshes, the collider,
// splats, stereo photo, planes). Vertex k = y * W + x (row 0 first). Each quad with top-left vertex
// b gives two triangles, b, b + 1, b + W and b + 1, b + W + 1, b + W, clockwise seen from a viewer
// on the -z side with row 0 at the top (front faces match normals of (0, 0, -1)). No triangle is
// ever dropped here; breaking the surface at depth edges is the shaders' job. A grid less than two
// vertices wide or high (or of a negative size) has no triangles.
#include <cstdint>
#include <vector>

namespace kelvaron {

std::vector<std::int32_t> GenerateGridTriangles(int width, int height);
// The same, as the mesh's index type.
std::vector<std::uint32_t> GenerateGridIndices(int width, int height);

}  // namespace kelvaron
