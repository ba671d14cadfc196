#include "backends/vimbra/view_geometry.hpp"

#include <gtest/gtest.h>

#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

// A centred 4:3 camera; with a 4:3 landscape screen nothing is cropped.
const CameraIntrinsics kTexture{{500, 500}, {319.5f, 239.5f}, {640, 480}};
const TextureSpace kSpace(kTexture, {160, 120});

void ExpectNear(Vec2 actual, Vec2 expected, float tolerance = 0.02f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Which texture corner each screen corner shows. TL/TR belong to screen v = 0 (the bottom edge);
// texture v = 0 is the image's top row.
TEST(ViewGeometry, DisplayUvCornersPerOrientation) {
  struct Case {
    ScreenOrientation orientation;
    Vec2i screen;
    Vec2 tl, tr, bl, br;
  };
  const Case cases[] = {
      // The sensor's own orientation: screen bottom shows the image's bottom rows.
      {ScreenOrientation::LandscapeLeft, {641, 481}, {0, 1}, {1, 1}, {0, 0}, {1, 0}},
      {ScreenOrientation::LandscapeRight, {641, 481}, {1, 0}, {0, 0}, {1, 1}, {0, 1}},
      // Portrait: the screen's top shows the image's left, its right the image's top.
      {ScreenOrientation::Portrait, {481, 641}, {1, 1}, {1, 0}, {0, 1}, {0, 0}},
      {ScreenOrientation::PortraitUpsideDown, {481, 641}, {0, 0}, {0, 1}, {1, 0}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.orientation));
    const DisplayUvs uvs = ComputeDisplayUvs(kSpace, c.orientation, c.screen);
    ExpectNear(uvs.TopLeft, c.tl);
    ExpectNear(uvs.TopRight, c.tr);
    ExpectNear(uvs.BottomLeft, c.bl);
    ExpectNear(uvs.BottomRight, c.br);
  }
}

// A tall phone screen in portrait shows the whole image width (along the screen's height) and a
// centred band of its height, as a phone crops the camera image to the screen.
TEST(ViewGeometry, CropsCentredToTheScreenAspect) {
  const DisplayUvs uvs = ComputeDisplayUvs(kSpace, ScreenOrientation::Portrait, {540, 1170});
  const float visible = (539.0f / 1169.0f) * (640.0f / 480.0f);  // of the image height
  EXPECT_NEAR(uvs.TopLeft.x - uvs.BottomLeft.x, 1.0f, 0.01f);
  EXPECT_NEAR(uvs.TopLeft.y - uvs.TopRight.y, visible, 0.01f);
  EXPECT_NEAR((uvs.TopLeft.y + uvs.TopRight.y) * 0.5f, 0.5f, 0.01f);
}

// The main camera's projection shows each screen UV's ray at that screen position, so virtual
// objects line up with the camera image drawn through the display UVs.
TEST(ViewGeometry, ProjectionAgreesWithTheScreenRays) {
  for (ScreenOrientation o : {ScreenOrientation::Portrait, ScreenOrientation::LandscapeRight}) {
    const Vec2i screen = o == ScreenOrientation::Portrait ? Vec2i(540, 1170) : Vec2i(1170, 540);
    const ViewWindow window = ComputeViewWindow(kSpace, o, screen);
    const Mat4 projection = ProjectionMatrix(window, 0.1f, 50.0f);
    for (Vec2 uv : {Vec2(0, 0), Vec2(1, 1), Vec2(0.25f, 0.8f)}) {
      const Vec4 clip = projection * Vec4(ScreenUvRay(window, uv) * 3.0f, 1.0f);
      ExpectNear(Vec2(clip) / clip.w, uv * 2.0f - 1.0f, 1e-4f);
    }
  }
}

// The depth images lay out the texture UV space: depth pixel x's ray sits at the centre of the
// cell that truncation maps to x, and the camera texels show the rays of their UVs.
TEST(ViewGeometry, TextureSpaceFollowsTheDepthImages) {
  const CameraIntrinsics depth = kSpace.Depth();
  EXPECT_EQ(depth.FocalLength, Vec2(125, 125));
  for (Vec2 pixel : {Vec2(0, 0), Vec2(159, 119), Vec2(40, 77)}) {
    const Vec2 uv = (pixel + 0.5f) / Vec2(159, 119);
    const Vec3 a = kSpace.RayOfUv(uv), b = ImagePixelRay(depth, pixel);
    EXPECT_LT(glm::distance(a, b), 1e-5f);
    EXPECT_EQ(Vec2i(uv * Vec2(159, 119)), Vec2i(pixel));
    ExpectNear(kSpace.UvOfRay(a), uv, 1e-5f);
  }
  const CameraIntrinsics image = kSpace.ImageIntrinsics();
  for (Vec2i pixel : {Vec2i(0, 0), Vec2i(639, 479), Vec2i(100, 300)}) {
    const Vec3 a = kSpace.CameraPixelRay(pixel.x, pixel.y);
    EXPECT_LT(glm::distance(a, ImagePixelRay(image, Vec2(pixel))), 1e-5f);
    ExpectNear(kSpace.UvOfRay(a), (Vec2(pixel) + 0.5f) / Vec2(640, 480), 1e-5f);
  }
}

TEST(ViewGeometry, ScreenRotationsMatchTheirAxes) {
  // Portrait: sensor x (image right) points down the screen, sensor y (image up) to its right.
  ExpectNear(SensorToCameraAxes(ScreenOrientation::Portrait, {1, 0}), {0, -1}, 1e-6f);
  ExpectNear(SensorToCameraAxes(ScreenOrientation::Portrait, {0, 1}), {1, 0}, 1e-6f);
  for (ScreenOrientation o :
       {ScreenOrientation::Portrait, ScreenOrientation::PortraitUpsideDown,
        ScreenOrientation::LandscapeLeft, ScreenOrientation::LandscapeRight}) {
    const Vec2 v(0.3f, -0.7f);
    ExpectNear(CameraToSensorAxes(o, SensorToCameraAxes(o, v)), v, 1e-6f);
    const Vec3 q = ScreenRotation(o) * Vec3(v, 1.0f);
    ExpectNear(Vec2(q), SensorToCameraAxes(o, v), 1e-5f);
  }
  EXPECT_FALSE(IsKnownOrientation(ScreenOrientation::AutoRotation));
  EXPECT_EQ(
      ScreenSizeFor(ScreenOrientation::Portrait, {540, 1170}, ScreenOrientation::LandscapeLeft),
      Vec2i(1170, 540));
  EXPECT_EQ(ScreenSizeFor(ScreenOrientation::Portrait, {540, 1170},
                          ScreenOrientation::PortraitUpsideDown),
            Vec2i(540, 1170));
}

}  // namespace
}  // namespace kelvaron::vimbra
