/*
 * Converts between image pixels, texture UVs and screen UVs by way of rays written as tangents at
 * z = 1. TextureSpace scales the texture intrinsics to the depth size once, in its constructor,
 * and its methods work from that result. ComputeViewWindow turns the texture's extent into camera
 * axes and crops it. ComputeDisplayUvs and ProjectionMatrix both work from such a window, so the
 * images and the rendered scene line up on screen.
 */
#include "backends/vimbra/view_geometry.hpp"

#include <algorithm>

#include "core/math_ops.hpp"
#include "engine/screen_rotation.hpp"

namespace kelvaron::vimbra {
namespace {

bool IsPortraitLike(ScreenOrientation o) {
  return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

// cos and sin of the screen rotation, exactly.
void CosSin(ScreenOrientation o, float& c, float& s) {
  // An unknown orientation counts as no turn, which makes both axis conversions below the
  // identity.
  const QuarterTurnCosSin r = CosSinOfQuarterTurns(ScreenQuarterTurns(o).value_or(0));
  c = static_cast<float>(r.cos);
  s = static_cast<float>(r.sin);
}

}  // namespace

bool IsKnownOrientation(ScreenOrientation o) {
  return ScreenQuarterTurns(o).has_value();
}

int ScreenRotationDegrees(ScreenOrientation o) {
  return 90 * ScreenQuarterTurns(o).value_or(0);
}

Quat ScreenRotation(ScreenOrientation o) {
  return math::AngleAxis(float(ScreenRotationDegrees(o)), Vec3(0, 0, 1));
}

Vec2 SensorToCameraAxes(ScreenOrientation o, Vec2 v) {
  float c, s;
  CosSin(o, c, s);
  // In portrait (-90 degrees, c = 0, s = -1) the sensor's +x, (1, 0), becomes (0, -1), which
  // points down the screen.
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec2 CameraToSensorAxes(ScreenOrientation o, Vec2 v) {
  float c, s;
  CosSin(o, c, s);
  // The transpose of the rotation above, hence its inverse: in portrait (0, -1) goes back to (1,
  // 0).
  return {v.x * c + v.y * s, -v.x * s + v.y * c};
}

Vec2i ScreenSizeFor(ScreenOrientation from, Vec2i size, ScreenOrientation to) {
  if (!IsKnownOrientation(from) || !IsKnownOrientation(to)) return size;
  return IsPortraitLike(from) == IsPortraitLike(to) ? size : Vec2i(size.y, size.x);
}

Vec3 ImagePixelRay(const CameraIntrinsics& intrinsics, Vec2 pixel) {
  // Rows grow downwards while the ray's y points up, hence the minus sign.
  return {(pixel.x - intrinsics.PrincipalPoint.x) / intrinsics.FocalLength.x,
          -(pixel.y - intrinsics.PrincipalPoint.y) / intrinsics.FocalLength.y, 1.0f};
}

CameraIntrinsics ScaleIntrinsics(const CameraIntrinsics& intrinsics, Vec2i size) {
  // The same float operations as the depth data source uses, so that both agree exactly.
  const Vec2 ratio(float(size.x) / float(intrinsics.ImageDimensions.x),
                   float(size.y) / float(intrinsics.ImageDimensions.y));
  return {intrinsics.FocalLength * ratio, intrinsics.PrincipalPoint * ratio, size};
}

TextureSpace::TextureSpace(const CameraIntrinsics& texture, Vec2i depthSize)
    : _texture(texture), _depth(ScaleIntrinsics(texture, depthSize)) {
  // The floor of 1 keeps UvOfRay from dividing by zero when the depth image is one pixel wide or
  // high; 160 x 120 gives (159, 119).
  _span = glm::max(Vec2(depthSize - 1), Vec2(1.0f));
}

Vec3 TextureSpace::RayOfUv(Vec2 uv) const {
  // The half pixel puts cell centres on whole pixels: u = 0.5 / 159 gives pixel 0.
  return ImagePixelRay(_depth, uv * _span - 0.5f);
}

Vec2 TextureSpace::UvOfRay(const Vec3& d) const {
  const Vec2 pixel(_depth.PrincipalPoint.x + _depth.FocalLength.x * d.x / d.z,
                   _depth.PrincipalPoint.y - _depth.FocalLength.y * d.y / d.z);
  return (pixel + 0.5f) / _span;
}

Vec3 TextureSpace::CameraPixelRay(int column, int row) const {
  const Vec2 size(_texture.ImageDimensions);
  return RayOfUv((Vec2(float(column), float(row)) + 0.5f) / size);
}

CameraIntrinsics TextureSpace::ImageIntrinsics() const {
  // Camera pixel i looks along depth column (i + 0.5) * span / size - 0.5.
  const Vec2 scale = Vec2(_texture.ImageDimensions) / _span;
  // Solves that relation for i, so the half pixels are added before scaling and taken off after.
  // With 640 columns, a span of 159 and a depth principal point of 79.5, the result is 80 * 640 /
  // 159 - 0.5, about 321.5.
  return {_depth.FocalLength * scale, (_depth.PrincipalPoint + 0.5f) * scale - 0.5f,
          _texture.ImageDimensions};
}

ViewWindow ComputeViewWindow(const TextureSpace& space, ScreenOrientation o, Vec2i screen) {
  // The whole texture, UV 0 to 1, turned to the screen.
  const Vec2 a = SensorToCameraAxes(o, Vec2(space.RayOfUv(Vec2(0.0f))));
  const Vec2 b = SensorToCameraAxes(o, Vec2(space.RayOfUv(Vec2(1.0f))));
  // The turn can swap or flip the axes, so which corner holds the smaller x or y depends on the
  // orientation.
  ViewWindow w{glm::min(a, b), glm::max(a, b)};

  // Crop, centred, to the screen's aspect (as pixel-centre spans, like the screen UVs).
  const float screenAspect = float(std::max(screen.x - 1, 1)) / float(std::max(screen.y - 1, 1));
  const Vec2 size = w.max - w.min;
  const Vec2 centre = (w.max + w.min) * 0.5f;
  Vec2 half = size * 0.5f;
  // Only one axis shrinks. A 1.2 x 0.9 view on a screen of aspect 2 keeps its width and is cut to
  // a height of 0.6.
  if (size.x / size.y > screenAspect) {
    half.x = size.y * screenAspect * 0.5f;
  } else {
    half.y = size.x / screenAspect * 0.5f;
  }
  return {centre - half, centre + half};
}

Vec3 ScreenUvRay(const ViewWindow& window, Vec2 screenUv) {
  return {window.min + (window.max - window.min) * screenUv, 1.0f};
}

DisplayUvs ComputeDisplayUvs(const TextureSpace& space, ScreenOrientation o, Vec2i screen) {
  const ViewWindow w = ComputeViewWindow(space, o, screen);
  auto corner = [&](Vec2 screenUv) {
    const Vec3 ray = ScreenUvRay(w, screenUv);
    return space.UvOfRay(Vec3(CameraToSensorAxes(o, Vec2(ray)), 1.0f));
  };
  DisplayUvs uvs;
  // TopLeft belongs to screen UV (0, 0), which looks along the window's smallest x and y.
  uvs.TopLeft = corner({0, 0});
  uvs.TopRight = corner({1, 0});
  uvs.BottomLeft = corner({0, 1});
  uvs.BottomRight = corner({1, 1});
  return uvs;
}

Mat4 ProjectionMatrix(const ViewWindow& w, float nearClip, float farClip) {
  // The frustum is given by its extents on the near plane, so tangents are multiplied by nearClip:
  // 0.5 at 0.1 gives 0.05. The window need not be centred on the axis.
  return math::Frustum(w.min.x * nearClip, w.max.x * nearClip, w.min.y * nearClip,
                       w.max.y * nearClip, nearClip, farClip);
}

}  // namespace kelvaron::vimbra
