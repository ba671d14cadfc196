// The hub's conversions between screen, depth image, depth camera and world, on a scripted source
// and scripted display UVs. Their geometry against the simulated world is checked in
// depth_ground_truth_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "depth/depth_source.hpp"
#include "depth_test_support.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {
namespace {

using testing::HubTest;

class DepthReprojectionTest : public HubTest {
 protected:
  // A 5 x 4 depth image with the principal point on a pixel.
  void StartWithImage() {
    StartHub();
    Fake()->Script(5, 4, 1000);
    Fake()->Focal = Vec2(2.0f, 4.0f);
    Fake()->Principal = Vec2(2.0f, 1.0f);
    Step();
  }
  static void ExpectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
  }
  static bool AllMinusInfinity(const Vec3& v) {
    const float inf = std::numeric_limits<float>::infinity();
    return v.x == -inf && v.y == -inf && v.z == -inf;
  }
};

TEST_F(DepthReprojectionTest, ScreenToDepthUvInterpolatesTheCornersWithTopPairAtVZeroAndClamps) {
  StartWithImage();
  const DisplayUvs uvs{{0.9f, 0.1f}, {0.9f, 0.8f}, {0.2f, 0.1f}, {0.2f, 0.8f}};
  session.FrameData.Uvs = uvs;
  ExpectNear(DepthSource::ScreenToDepthUV(Vec2(0, 0)), uvs.TopLeft);
  ExpectNear(DepthSource::ScreenToDepthUV(Vec2(1, 0)), uvs.TopRight);
  ExpectNear(DepthSource::ScreenToDepthUV(Vec2(0, 1)), uvs.BottomLeft);
  ExpectNear(DepthSource::ScreenToDepthUV(Vec2(1, 1)), uvs.BottomRight);
  const Vec2 mid = DepthSource::ScreenToDepthUV(Vec2(0.25f, 0.5f));
  EXPECT_FLOAT_EQ(mid.x, 0.55f);
  EXPECT_FLOAT_EQ(mid.y, 0.275f);
  // Clamped: (-0.5, 2) reads as (0, 1), the bottom-left corner; NaN reads as 0.
  EXPECT_EQ(DepthSource::ScreenToDepthUV(Vec2(-0.5f, 2.0f)),
            DepthSource::ScreenToDepthUV(Vec2(0, 1)));
  ExpectNear(DepthSource::ScreenToDepthUV(Vec2(-0.5f, 2.0f)), uvs.BottomLeft);
  EXPECT_EQ(DepthSource::ScreenToDepthUV(Vec2(std::nanf(""), 0)), uvs.TopLeft);
}

TEST_F(DepthReprojectionTest, ScreenAndDepthPixelConversionsTruncate) {
  StartWithImage();  // identity display UVs: screen UV = depth UV
  // The last screen pixel is screen UV (1, 1), the last depth pixel.
  EXPECT_EQ(DepthSource::ScreenToDepthXY(539, 1169), Vec2i(4, 3));
  EXPECT_EQ(DepthSource::ScreenToDepthXY(0, 0), Vec2i(0, 0));
  // 269 / 539 * 4 = 1.996 truncates to 1.
  EXPECT_EQ(DepthSource::ScreenToDepthXY(269, 585), Vec2i(1, 1));
  EXPECT_EQ(DepthSource::DepthUVtoXY(Vec2(1, 1)), Vec2i(4, 3));
  EXPECT_EQ(DepthSource::DepthUVtoXY(Vec2(0.49f, 0.99f)), Vec2i(1, 2));
  EXPECT_EQ(DepthSource::DepthUVtoXY(Vec2(-0.3f, 0)), Vec2i(-1, 0));  // toward zero, unclamped
  EXPECT_EQ(DepthSource::DepthXYtoUV(4, 0), Vec2(1, 0));
  EXPECT_EQ(DepthSource::DepthXYtoUV(Vec2i(2, 3)), Vec2(0.5f, 1.0f));
}

TEST_F(DepthReprojectionTest, DepthLookupsInMetresWithSignedElementsAndInvalidOutside) {
  StartWithImage();
  std::vector<std::int16_t> depth(20, 0);
  depth[1 + 2 * 5] = 1500;
  depth[3] = 32767;
  depth[4] = static_cast<std::int16_t>(0x8000 | 1000);  // top bit set: negative
  EXPECT_NEAR(DepthSource::GetDepthFromXY(1, 2, depth), 1.5f, 1e-6f);
  EXPECT_NEAR(DepthSource::GetDepthFromXY(3, 0, depth), 32.767f, 1e-5f);
  EXPECT_LT(DepthSource::GetDepthFromXY(4, 0, depth), 0.0f);
  EXPECT_EQ(DepthSource::GetDepthFromXY(0, 0, depth), DepthSource::InvalidDepthValue);
  for (Vec2i p : {Vec2i(5, 0), Vec2i(0, -1), Vec2i(-1, 2), Vec2i(0, 4)})
    EXPECT_EQ(DepthSource::GetDepthFromXY(p.x, p.y, depth), 0.0f) << p.x << "," << p.y;
  // A short array (a stale snapshot) has no depth past its end.
  EXPECT_EQ(DepthSource::GetDepthFromXY(4, 3, std::vector<std::int16_t>(5, 100)), 0.0f);
  // UV: (W - 1) * u truncated.
  EXPECT_NEAR(DepthSource::GetDepthFromUV(Vec2(0.3f, 0.7f), depth), 1.5f, 1e-6f);
}

TEST_F(DepthReprojectionTest, ComputeVertexBackProjectsAndRejectsNonPositiveDepth) {
  StartWithImage();
  EXPECT_EQ(DepthSource::ComputeVertex(2, 1, 3.0f), Vec3(0, 0, 3));
  // Two columns right and one row below the principal point: x right, y down is negative y.
  const Vec3 v = DepthSource::ComputeVertex(4, 2, 2.0f);
  EXPECT_FLOAT_EQ(v.x, 2.0f);   // (4 - 2) * 2 / 2
  EXPECT_FLOAT_EQ(v.y, -0.5f);  // -((2 - 1) * 2 / 4)
  EXPECT_FLOAT_EQ(v.z, 2.0f);
  for (float z : {0.0f, -1.0f, std::nanf("")})
    EXPECT_TRUE(AllMinusInfinity(DepthSource::ComputeVertex(1, 1, z))) << z;
  // UV form: (int(u * 4), int(v * 3)).
  EXPECT_EQ(DepthSource::ComputeVertex(Vec2(0.5f, 0.34f), 3.0f), Vec3(0, 0, 3));
}

TEST_F(DepthReprojectionTest, ScreenPixelToWorldThroughTheCameraAndScreenRotation) {
  StartWithImage();
  engine.GetInput().SetOrientation(ScreenOrientation::LandscapeLeft);  // no screen rotation
  cameraObject->GetTransform().SetPosition(Vec3(10, 0, 0));
  Step();
  // Screen pixel (0, 0) is depth pixel (0, 0): 1000 mm, (0 - 2) * 1 / 2 = -1, -((0 - 1) / 4).
  const Vec3 w = DepthSource::GetVertexInWorldSpaceFromScreenXY(0, 0, nullptr);
  EXPECT_NEAR(w.x, 9.0f, 1e-6f);
  EXPECT_NEAR(w.y, 0.25f, 1e-6f);
  EXPECT_NEAR(w.z, 1.0f, 1e-6f);
  EXPECT_EQ(DepthSource::GetVertexInWorldSpaceFromScreenUV(Vec2(0, 0), nullptr), w);

  // A given array is used instead of the hub's; a pixel without depth gives a non-finite vertex.
  std::vector<std::int16_t> other(20, 2000);
  other[0] = 0;
  EXPECT_FALSE(std::isfinite(DepthSource::GetVertexInWorldSpaceFromScreenXY(0, 0, &other).x));
  EXPECT_NEAR(DepthSource::GetVertexInWorldSpaceFromScreenUV(Vec2(1, 1), &other).z, 2.0f, 1e-6f);

  // Portrait turns depth camera space by -90 degrees about Z before the camera pose.
  engine.GetInput().SetOrientation(ScreenOrientation::Portrait);
  Step();
  const Vec3 local = DepthSource::ComputeVertex(0, 0, 1.0f);  // (-1, 0.25, 1)
  EXPECT_EQ(DepthSource::TransformVertexToWorldSpace(local), Vec3(10.25f, 1.0f, 1.0f));
}

TEST_F(DepthReprojectionTest, BeforeTheFirstImageEverythingReadsAsNoDepth) {
  StartHub();  // the fake has no image
  EXPECT_FALSE(DepthSource::Initialized());
  const Vec2i d = DepthSource::ScreenToDepthXY(300, 300);
  EXPECT_LE(d.x, 0);
  EXPECT_LE(d.y, 0);
  EXPECT_EQ(DepthSource::GetDepthFromXY(0, 0, std::vector<std::int16_t>(4, 1000)), 0.0f);
  EXPECT_FALSE(std::isfinite(DepthSource::GetVertexInWorldSpaceFromScreenXY(300, 300, nullptr).z));
}

TEST_F(DepthReprojectionTest, ReorientTablesByScreenOrientation) {
  StartWithImage();  // W - 1 = 4, H - 1 = 3
  const struct {
    ScreenOrientation orientation;
    Vec2i absolute;   // of (1, 2)
    Vec2i relative;   // of the offset (1, 0)
    Vec2 absoluteUv;  // of (0.25, 0.75)
    Vec2 relativeUv;
  } cases[] = {
      {ScreenOrientation::Portrait, {2, 2}, {0, -1}, {0.75f, 0.75f}, {0.75f, -0.25f}},
      {ScreenOrientation::PortraitUpsideDown, {2, 1}, {0, 1}, {0.25f, 0.25f}, {-0.75f, 0.25f}},
      {ScreenOrientation::LandscapeLeft, {3, 1}, {-1, 0}, {0.75f, 0.25f}, {-0.25f, -0.75f}},
      {ScreenOrientation::LandscapeRight, {1, 2}, {1, 0}, {0.25f, 0.75f}, {0.25f, 0.75f}},
      {ScreenOrientation::AutoRotation, {0, 0}, {0, 0}, {0.25f, 0.75f}, {0.25f, 0.75f}},
      {ScreenOrientation::Unknown, {0, 0}, {0, 0}, {0.25f, 0.75f}, {0.25f, 0.75f}},
  };
  for (const auto& c : cases) {
    engine.GetInput().SetOrientation(c.orientation);
    SCOPED_TRACE(ToString(c.orientation));
    EXPECT_EQ(DepthSource::ReorientDepthXY(1, 2, false), c.absolute);
    EXPECT_EQ(DepthSource::ReorientDepthXY(1, 0, true), c.relative);
    EXPECT_EQ(DepthSource::ReorientDepthUV(Vec2(0.25f, 0.75f), false), c.absoluteUv);
    EXPECT_EQ(DepthSource::ReorientDepthUV(Vec2(0.25f, 0.75f), true), c.relativeUv);
  }
}

}  // namespace
}  // namespace kelvaron
