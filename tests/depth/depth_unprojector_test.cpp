// Bulk depth-to-world conversion against the hub's own per-pixel conversions, on a scripted
// source: the same points for every pixel and orientation, holes, regions and bad intrinsics.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "depth/depth_unprojector.hpp"
#include "depth_test_support.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {
namespace {

using testing::HubTest;

class DepthUnprojectorTest : public HubTest {
 protected:
  // A 7 x 5 image with a gradient of depths and two holes, off-centre intrinsics, a moved camera.
  void StartWithImage() {
    // The hub has to be running before Fake can be scripted. The step that follows the script lets
    // the hub take in the image and its intrinsics, and the one after the camera move runs a frame
    // with the new pose.
    StartHub();
    Fake()->Script(7, 5, 1000);
    Fake()->Focal = Vec2(3.0f, 5.0f);
    Fake()->Principal = Vec2(2.5f, 1.5f);
    Step();
    cameraObject->GetTransform().SetPositionAndRotation(Vec3(1, 2, 3),
                                                        Quat(Vec3(0.3f, -0.7f, 0.2f)));
    Step();
    depth.assign(35, 0);
    // These depths differ from the scripted ones, which start at 1000, so a conversion that read
    // the hub's image instead of the array passed in would give other points. Index 17 is pixel
    // (3, 2), as 3 + 2 * 7 = 17; its negative depth must count as a hole just like the zero at
    // index 0.
    for (int i = 0; i < 35; ++i) depth[i] = static_cast<std::int16_t>(500 + 37 * i);
    depth[0] = 0;
    depth[17] = -4;
  }
  // Reference result from the hub's one-pixel path: look up the depth, form the vertex, then move
  // it to world space.
  static Vec3 Expected(int x, int y, const std::vector<std::int16_t>& d) {
    return DepthSource::TransformVertexToWorldSpace(
        DepthSource::ComputeVertex(x, y, DepthSource::GetDepthFromXY(x, y, d)));
  }
  static void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
  }
  std::vector<std::int16_t> depth;
};

TEST_F(DepthUnprojectorTest, EveryPixelMatchesTheHubInEveryOrientationWithHolesAsNaN) {
  StartWithImage();
  for (ScreenOrientation o : {ScreenOrientation::Portrait, ScreenOrientation::LandscapeLeft,
                              ScreenOrientation::LandscapeRight,
                              ScreenOrientation::PortraitUpsideDown}) {
    SCOPED_TRACE(static_cast<int>(o));
    engine.GetInput().SetOrientation(o);
    Step();
    // Taken anew after the step in each pass, so that it is built from the hub's state for the
    // current orientation.
    const DepthUnprojector u = DepthUnprojector::FromDepthSource();
    ASSERT_TRUE(u.Valid());
    std::vector<Vec3> out(35);
    // 35 pixels less the two holes.
    EXPECT_EQ(u.ToWorld(depth, u.WholeImage(), out.data()), 33);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        const int i = x + y * 7;
        if (depth[i] <= 0) {
          EXPECT_TRUE(std::isnan(out[i].x) && std::isnan(out[i].y) && std::isnan(out[i].z)) << i;
        } else {
          ExpectNear(out[i], Expected(x, y, depth));
        }
      }
  }
}

TEST_F(DepthUnprojectorTest, RegionsKeepTheCallersLayoutAndCompactOutputSkipsHoles) {
  StartWithImage();
  // Output slot (ox, oy) stands for pixel (ox - 2, oy - 1), so pixel (0, 0) lands in slot 2 + 1 *
  // 4 = 6. The 7.0 fill shows that slots outside the image are overwritten with NaN and not merely
  // skipped.
  const DepthUnprojector u = DepthUnprojector::FromDepthSource();
  // A 4 x 3 region hanging off the top-left corner: only its lower-right 2 x 2 is in the image.
  std::vector<Vec3> out(12, Vec3(7.0f));
  EXPECT_EQ(u.ToWorld(depth, RectI{-2, -1, 4, 3}, out.data()), 3);  // pixel (0, 0) is a hole
  for (int oy = 0; oy < 3; ++oy)
    for (int ox = 0; ox < 4; ++ox) {
      const int x = ox - 2, y = oy - 1;
      const Vec3& p = out[ox + oy * 4];
      if (x >= 0 && y >= 0 && !(x == 0 && y == 0)) ExpectNear(p, Expected(x, y, depth));
      else EXPECT_TRUE(std::isnan(p.x));
    }

  std::vector<Vec3> points{Vec3(9.0f)};
  std::vector<int> indices;
  EXPECT_EQ(u.AppendValid(depth, RectI{2, 2, 3, 2}, points, &indices), 5);  // (3, 2) is a hole
  // Fatal on a mismatch, because the loop below indexes points by the size of indices.
  ASSERT_EQ(points.size(), 6u);
  EXPECT_EQ(points[0], Vec3(9.0f));  // appended, not replaced
  // Indices refer to the whole image, not the region: row 2 gives 16 and 18, with 17 skipped as a
  // hole, and row 3 gives 23 to 25.
  EXPECT_EQ(indices, (std::vector<int>{16, 18, 23, 24, 25}));
  for (std::size_t k = 0; k < indices.size(); ++k)
    ExpectNear(points[k + 1], Expected(indices[k] % 7, indices[k] / 7, depth));
}

TEST_F(DepthUnprojectorTest, ShortArraysOutsideRegionsAndUnusableIntrinsicsGiveNoPoints) {
  StartWithImage();
  const DepthUnprojector u = DepthUnprojector::FromDepthSource();
  const std::vector<std::int16_t> shortArray(10, 1000);  // a stale snapshot: rows 0 and 1 only
  std::vector<Vec3> out(35);
  // Ten values cover row 0 and the first three pixels of row 1. Index 10, pixel (3, 1), is the
  // first without data and must come out as NaN, with no read past the end of the array.
  EXPECT_EQ(u.ToWorld(shortArray, u.WholeImage(), out.data()), 10);
  EXPECT_TRUE(std::isnan(out[10].x));
  std::vector<Vec3> points;
  // Column 7 is one past the last, so this region misses the image entirely; the next has a
  // negative width. Both must append nothing.
  EXPECT_EQ(u.AppendValid(depth, RectI{7, 0, 3, 3}, points), 0);
  EXPECT_EQ(u.AppendValid(depth, RectI{1, 1, -3, 2}, points), 0);
  EXPECT_TRUE(points.empty());

  // In turn: default-constructed, zero focal length, NaN focal length and zero image width.
  // ToWorld must still fill the caller's whole region with NaN, which is why the last slot of the
  // 2 x 2 output is checked.
  for (const DepthUnprojector& bad :
       {DepthUnprojector(), DepthUnprojector(Vec2(0, 5), Vec2(1), Vec2i(7, 5), Mat4(1)),
        DepthUnprojector(Vec2(NAN, 5), Vec2(1), Vec2i(7, 5), Mat4(1)),
        DepthUnprojector(Vec2(3, 5), Vec2(1), Vec2i(0, 5), Mat4(1))}) {
    EXPECT_FALSE(bad.Valid());
    std::vector<Vec3> o(4, Vec3(1.0f));
    EXPECT_EQ(bad.ToWorld(depth, RectI{0, 0, 2, 2}, o.data()), 0);
    EXPECT_TRUE(std::isnan(o[3].x));
    EXPECT_EQ(bad.AppendValid(depth, RectI{0, 0, 7, 5}, points), 0);
  }
}

// Rows wider than the conversion's blocks, converted whole and through regions that start and end
// mid-block or hang off the image, give bit for bit the point of each pixel on its own, and NaN in
// all three coordinates for holes wherever they fall in a block.
TEST(DepthUnprojectorBlocks, WideRowsMatchThePerPixelConversionExactly) {
  const Vec2i size(101, 7);
  const DepthUnprojector u(Vec2(83.5f, 79.25f), Vec2(50.3f, 3.6f), size,
                           math::Trs(Vec3(0.4f, -1.3f, 2.2f), Quat(Vec3(0.5f, -0.2f, 0.9f))));
  std::vector<std::int16_t> depth(static_cast<std::size_t>(size.x * size.y));
  // Hole periods 13 and 29 do not divide the row width of 101, so holes shift column from row to
  // row: the zeros start at column 5 in row 0 and column 8 in row 1. Other depths run from 300 to
  // 4299, since 53 * i is reduced before 300 is added; i = 100 gives 5300 % 4000 + 300 = 1600.
  for (std::size_t i = 0; i < depth.size(); ++i)
    depth[i] = static_cast<std::int16_t>(i % 13 == 5 ? 0 : i % 29 == 3 ? -7 : 300 + 53 * i % 4000);
  struct Case { RectI region; std::size_t arraySize; };
  // The second region covers columns -5 to 84, and the third passes the image's top, right and
  // bottom edges. The last array holds 557 values, 5 * 101 + 52, so its data stops partway along
  // row 5.
  for (const Case& c : {Case{u.WholeImage(), depth.size()}, Case{RectI{-5, 1, 90, 4}, depth.size()},
                        Case{RectI{37, -2, 80, 11}, depth.size()},
                        Case{u.WholeImage(), depth.size() - 150}}) {
    SCOPED_TRACE(::testing::Message() << c.region.x << "," << c.region.y << " " << c.region.width
                                    << "x" << c.region.height << " of " << c.arraySize);
    const std::vector<std::int16_t> d(depth.begin(), depth.begin() + c.arraySize);
    std::vector<Vec3> out(static_cast<std::size_t>(c.region.width * c.region.height));
    int expectedValid = 0;
    const int valid = u.ToWorld(d, c.region, out.data());
    for (int oy = 0; oy < c.region.height; ++oy)
      for (int ox = 0; ox < c.region.width; ++ox) {
        const int x = c.region.x + ox, y = c.region.y + oy;
        const std::size_t i = static_cast<std::size_t>(x + y * size.x);
        const Vec3& p = out[static_cast<std::size_t>(ox + oy * c.region.width)];
        // The x and y checks are needed besides the index check, because a pixel off the side can
        // still give an index in range: (-5, 1) gives 96, which belongs to pixel (96, 0).
        const bool inside = x >= 0 && y >= 0 && x < size.x && y < size.y && i < d.size();
        if (inside && d[i] > 0) {
          ++expectedValid;
          const Vec3 q = u.PixelToWorld(x, y, d[i] * kDepthMillimetresToMetres);
          // Compared with == and not a tolerance, so the bulk path has to round exactly as
          // PixelToWorld does. A change in the order of the arithmetic in either one can fail
          // here.
          ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << x << "," << y;
        } else {
          ASSERT_TRUE(std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z)) << x << "," << y;
        }
      }
    EXPECT_EQ(valid, expectedValid);
  }
}

// No image has been scripted, so the fake still reports zero focal length and dimensions after the
// hub's first frame.
TEST_F(DepthUnprojectorTest, BeforeTheFirstImageTheHubsUnprojectorConvertsNothing) {
  StartHub();
  EXPECT_FALSE(DepthUnprojector::FromDepthSource().Valid());
}

}  // namespace
}  // namespace kelvaron
