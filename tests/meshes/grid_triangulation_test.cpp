/*
 * Pins the index order of grid meshes to lists written by hand, and checks that both depth mesh
 * classes return the same indices for a 4 x 3 grid.
 */
#include "shared/grid_triangulation.hpp"

#include <gtest/gtest.h>

#include "meshes/depth_mesh_collider.hpp"
#include "meshes/screen_space_depth_mesh_generator.hpp"

namespace kelvaron {
namespace {

TEST(GridTriangulationTest, QuadsMakeTwoClockwiseTrianglesAndThinGridsNone) {
  struct Case {
    int width, height;
    std::vector<std::int32_t> indices;
  };
  const Case cases[] = {
      {1, 5, {}},
      {5, 1, {}},
      {0, 0, {}},
      {-3, 4, {}},
      {2, 2, {0, 1, 2, 1, 3, 2}},
      {3, 2, {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GenerateGridTriangles(c.width, c.height), c.indices) << c.width << " x " << c.height;
  // 80 x 60 vertices enclose 79 x 59 quads, and two triangles take six indices per quad: 27,966 in
  // all.
  EXPECT_EQ(GenerateGridTriangles(80, 60).size(), 79u * 59u * 6u);
  // Every mesh class hands out the same layout.
  EXPECT_EQ(DepthMeshCollider::GenerateTriangles(4, 3), GenerateGridTriangles(4, 3));
  EXPECT_EQ(ScreenSpaceDepthMeshGenerator::GenerateTriangles(4, 3), GenerateGridTriangles(4, 3));
}

}  // namespace
}  // namespace kelvaron
