/*
 * Gathers one frame's screen, pose, texture and depth data from an AR session, then turns a screen
 * pixel into a world point from that snapshot alone. The constructor derives the depth intrinsics
 * and the rotated camera matrix once, and the query methods only read them. A lookup goes from
 * screen pixel to display UV, depth pixel, metres, camera-space vertex and finally world space. A
 * pixel without depth travels through the chain as zero depth and becomes a negative-infinity
 * vertex.
 */
#include "reference_reprojection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/math_ops.hpp"

namespace kelvaron::testing {
namespace {

// The hub's screen rotation table, column by column: (x, y, z) maps to the listed image.
Mat4 ScreenRotationFromTable(ScreenOrientation o) {
  Mat4 m(1.0f);
  switch (o) {
    case ScreenOrientation::Portrait:  // (y, -x, z)
      // Matrices are indexed by column, so m[0] is where the x axis goes: (1, 0, 0) becomes (0,
      // -1, 0).
      m[0] = Vec4(0, -1, 0, 0);
      m[1] = Vec4(1, 0, 0, 0);
      break;
    case ScreenOrientation::PortraitUpsideDown:  // (-y, x, z)
      m[0] = Vec4(0, 1, 0, 0);
      m[1] = Vec4(-1, 0, 0, 0);
      break;
    case ScreenOrientation::LandscapeRight:  // (-x, -y, z)
      m[0] = Vec4(-1, 0, 0, 0);
      m[1] = Vec4(0, -1, 0, 0);
      break;
    // An Unknown orientation also ends up here and leaves the pose unrotated.
    default:  // landscape left: identity
      break;
  }
  return m;
}

}  // namespace

HubInputs CaptureHubInputs(const IArSession& session) {
  HubInputs in;
  const IArFrame& frame = session.Frame();
  in.screenSize = frame.ScreenSize();
  in.orientation = frame.Orientation();
  in.displayUvs = frame.GetDisplayUvs();
  in.textureIntrinsics = frame.TextureIntrinsics();
  in.cameraLocalToWorld = frame.CameraPose().ToMatrix();

  const ArNativeSession* native = session.NativeSession();
  if (!native) {
    // ADD_FAILURE does not stop the test, so the caller still gets inputs, with zero depth
    // dimensions that make every later depth lookup return 0.
    ADD_FAILURE() << "the session is not bound to the C library";
    return in;
  }
  ArImage* image = nullptr;
  const ArStatus status =
      ArFrame_acquireDepthImage(native->SessionHandle, native->FrameHandle, &image);
  if (status != AR_SUCCESS) {
    ADD_FAILURE() << "no depth image: " << ArStatus_getName(status);
    return in;
  }
  int32_t w = 0, h = 0, length = 0, pixelStride = 0;
  const uint8_t* data = nullptr;
  ArImage_getWidth(native->SessionHandle, image, &w);
  ArImage_getHeight(native->SessionHandle, image, &h);
  ArImage_getPlaneData(native->SessionHandle, image, 0, &data, &length);
  ArImage_getPlanePixelStride(native->SessionHandle, image, 0, &pixelStride);
  in.depthWidth = w;
  in.depthHeight = h;
  in.depth.resize(std::size_t(length / pixelStride));
  // The samples are copied as one block, which relies on two-byte pixels and rows without padding.
  // The copy must come before the release, because data points into the image.
  std::memcpy(in.depth.data(), data, in.depth.size() * sizeof(std::int16_t));
  ArImage_release(image);
  return in;
}

ReferenceHub::ReferenceHub(HubInputs inputs) : _in(std::move(inputs)) {
  // Depth intrinsics: the camera texture's scaled by depth size / texture size.
  const Vec2 ratio(float(_in.depthWidth) / float(_in.textureIntrinsics.ImageDimensions.x),
                   float(_in.depthHeight) / float(_in.textureIntrinsics.ImageDimensions.y));
  _focalLength = _in.textureIntrinsics.FocalLength * ratio;
  _principalPoint = _in.textureIntrinsics.PrincipalPoint * ratio;
  // The rightmost factor acts first: a vertex is rotated in camera space, then placed by the
  // camera pose.
  _localToWorld = _in.cameraLocalToWorld * ScreenRotationFromTable(_in.orientation);
}

Vec2 ReferenceHub::ScreenToDepthUV(Vec2 uv) const {
  const float u = std::clamp(uv.x, 0.0f, 1.0f), v = std::clamp(uv.y, 0.0f, 1.0f);
  const DisplayUvs& d = _in.displayUvs;
  const Vec2 top = d.TopLeft + (d.TopRight - d.TopLeft) * u;
  const Vec2 bottom = d.BottomLeft + (d.BottomRight - d.BottomLeft) * u;
  return top + (bottom - top) * v;
}

Vec2i ReferenceHub::ScreenToDepthXY(int x, int y) const {
  // Dividing by size - 1 puts the last pixel exactly at 1: on a 120-wide screen, x = 119 gives u =
  // 1. The screen must therefore be more than one pixel in each direction.
  const float u = float(x) / float(_in.screenSize.x - 1);
  const float v = float(y) / float(_in.screenSize.y - 1);
  const Vec2 d = ScreenToDepthUV({u, v});
  // The cast truncates rather than rounds: with a depth width of 160, a UV of 0.5 gives 79.5 and
  // so column 79.
  return {int(d.x * float(_in.depthWidth - 1)), int(d.y * float(_in.depthHeight - 1))};
}

float ReferenceHub::GetDepthFromXY(int x, int y) const {
  if (x < 0 || y < 0 || x >= _in.depthWidth || y >= _in.depthHeight) return 0.0f;
  return float(_in.depth[std::size_t(x + y * _in.depthWidth)]) * 0.001f;
}

Vec3 ReferenceHub::ComputeVertex(int x, int y, float z) const {
  // Written as a negated test so that NaN is rejected along with zero and negative depth.
  if (!(z > 0.0f)) return Vec3(-std::numeric_limits<float>::infinity());
  // Image rows grow downwards while y points up, hence the negation: at z = 2 with focal length
  // 100, a pixel 10 rows below the principal point gets y = -0.2.
  return {(float(x) - _principalPoint.x) * z / _focalLength.x,
          -((float(y) - _principalPoint.y) * z / _focalLength.y), z};
}

Vec3 ReferenceHub::TransformVertexToWorldSpace(const Vec3& vertex) const {
  return Vec3(_localToWorld * Vec4(vertex, 1.0f));
}

Vec3 ReferenceHub::GetVertexInWorldSpaceFromScreenXY(int x, int y) const {
  const Vec2i d = ScreenToDepthXY(x, y);
  return TransformVertexToWorldSpace(ComputeVertex(d.x, d.y, GetDepthFromXY(d.x, d.y)));
}

}  // namespace kelvaron::testing
