#include "backends/vimbra/view_geometry.hpp"

#include <algorithm>

#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

bool IsPortraitLike(ScreenOrientation o) {
  return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

// cos and sin of the screen rotation, exactly.
void CosSin(ScreenOrientation o, float& c, float& s) {
  switch (ScreenRotationDegrees(o)) {
    case -90:
      c = 0, s = -1;
      return;
    case 90:
      c = 0, s = 1;
      return;
    case 180:
      c = -1, s = 0;
      return;
    default:
      c = 1, s = 0;
      return;
  }
}

}  // namespace

bool IsKnownOrientation(ScreenOrientation o) {
  return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown ||
         o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}

int ScreenRotationDegrees(ScreenOrientation o) {
  switch (o) {
    case ScreenOrientation::Portrait:
      return -90;
    case ScreenOrientation::PortraitUpsideDown:
      return 90;
    case ScreenOrientation::LandscapeRight:
      return 180;
    default:
      return 0;
  }
}

Quat ScreenRotation(ScreenOrientation o) {
  return math::AngleAxis(float(ScreenRotationDegrees(o)), Vec3(0, 0, 1));
}

Vec2 SensorToCameraAxes(ScreenOrientation o, Vec2 v) {
  float c, s;
  CosSin(o, c, s);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec2 CameraToSensorAxes(ScreenOrientation o, Vec2 v) {
  float c, s;
  CosSin(o, c, s);
  return {v.x * c + v.y * s, -v.x * s + v.y * c};
}

Vec2i ScreenSizeFor(ScreenOrientation from, Vec2i size, ScreenOrientation to) {
  if (!IsKnownOrientation(from) || !IsKnownOrientation(to)) return size;
  return IsPortraitLike(from) == IsPortraitLike(to) ? size : Vec2i(size.y, size.x);
}

Vec3 ImagePixelRay(const CameraIntrinsics& camera, Vec2 pixel) {
  return {(pixel.x - camera.PrincipalPoint.x) / camera.FocalLength.x,
          -(pixel.y - camera.PrincipalPoint.y) / camera.FocalLength.y, 1.0f};
}

Vec2 ImagePixelOfRay(const CameraIntrinsics& camera, const Vec3& d) {
  return {camera.PrincipalPoint.x + camera.FocalLength.x * d.x / d.z,
          camera.PrincipalPoint.y - camera.FocalLength.y * d.y / d.z};
}

Vec2 PixelToTextureUv(const CameraIntrinsics& camera, Vec2 pixel) {
  const Vec2 span = Vec2(glm::max(camera.ImageDimensions - 1, Vec2i(1)));
  return pixel / span;
}

Vec2 TextureUvToPixel(const CameraIntrinsics& camera, Vec2 uv) {
  const Vec2 span = Vec2(glm::max(camera.ImageDimensions - 1, Vec2i(1)));
  return uv * span;
}

CameraIntrinsics ScaleIntrinsics(const CameraIntrinsics& camera, Vec2i size) {
  // The same float operations as the depth data source uses, so that both agree exactly.
  const Vec2 ratio(float(size.x) / float(camera.ImageDimensions.x),
                   float(size.y) / float(camera.ImageDimensions.y));
  return {camera.FocalLength * ratio, camera.PrincipalPoint * ratio, size};
}

ViewWindow ComputeViewWindow(const CameraIntrinsics& camera, ScreenOrientation o, Vec2i screen) {
  // The whole image, from its first to its last pixel centre, turned to the screen.
  const Vec3 first = ImagePixelRay(camera, Vec2(0.0f));
  const Vec3 last = ImagePixelRay(camera, Vec2(camera.ImageDimensions - 1));
  const Vec2 a = SensorToCameraAxes(o, Vec2(first));
  const Vec2 b = SensorToCameraAxes(o, Vec2(last));
  ViewWindow w{glm::min(a, b), glm::max(a, b)};

  // Crop, centred, to the screen's aspect (as pixel-centre spans, like the screen UVs).
  const float screenAspect = float(std::max(screen.x - 1, 1)) / float(std::max(screen.y - 1, 1));
  const Vec2 size = w.max - w.min;
  const Vec2 centre = (w.max + w.min) * 0.5f;
  Vec2 half = size * 0.5f;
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

DisplayUvs ComputeDisplayUvs(const CameraIntrinsics& camera, ScreenOrientation o, Vec2i screen) {
  const ViewWindow w = ComputeViewWindow(camera, o, screen);
  auto corner = [&](Vec2 screenUv) {
    const Vec3 ray = ScreenUvRay(w, screenUv);
    const Vec2 sensor = CameraToSensorAxes(o, Vec2(ray));
    return PixelToTextureUv(camera, ImagePixelOfRay(camera, Vec3(sensor, 1.0f)));
  };
  DisplayUvs uvs;
  uvs.TopLeft = corner({0, 0});
  uvs.TopRight = corner({1, 0});
  uvs.BottomLeft = corner({0, 1});
  uvs.BottomRight = corner({1, 1});
  return uvs;
}

Mat4 ProjectionMatrix(const ViewWindow& w, float nearClip, float farClip) {
  return math::Frustum(w.min.x * nearClip, w.max.x * nearClip, w.min.y * nearClip,
                       w.max.y * nearClip, nearClip, farClip);
}

}  // namespace kelvaron::vimbra
