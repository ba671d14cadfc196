/*
 * Reads a frame's depth image as metres, world points and normals, and finds the true surface
 * along the same pixel rays. The constructor settles the image, pose and intrinsics that the other
 * methods share. A view without an image keeps zero size, so the bounds checks then yield no
 * depth, point or projection. The judged frame and tracer are held by reference and must outlive
 * the view.
 */
#include "evaluation/depth_view.hpp"

#include <cmath>

#include "backends/vimbra/depth_sensor.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "backends/vimbra/world_tracer.hpp"

namespace kelvaron::evaluation {

DepthView::DepthView(const JudgedFrame& judged, bool raw)
    : _frame(judged.frame), _tracer(judged.truth) {
  const vimbra::VimbraFrame& frame = judged.frame;
  _pose = frame.SensorPose();
  if (raw) {
    _raw = frame.Raw();
    // Points into the images that _raw keeps alive.
    if (_raw) _depth = &_raw->depth;
    // Without capture details the frame's own pose stays in use, for points and truth alike.
    if (_raw && frame.RawCaptureInfo()) {
      _pose = frame.RawCaptureInfo()->SensorPose();
      raw_pose_ = true;
    }
  } else {
    _smooth = frame.Depth();
    _depth = _smooth.get();
  }
  if (!_depth || _depth->width <= 0 || _depth->height <= 0) return;
  _width = _depth->width;
  _height = _depth->height;
  _k = frame.DepthIntrinsics();
}

float DepthView::Metres(int x, int y) const {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
  return float(_depth->At(x, y)) / 1000.0f;
}

int DepthView::Confidence(int x, int y) const {
  if (!_raw || x < 0 || y < 0 || x >= _width || y >= _height) return 0;
  return _raw->confidence.values[std::size_t(y) * std::size_t(_width) + std::size_t(x)];
}

std::optional<Vec3> DepthView::Point(int x, int y) const {
  const float m = Metres(x, y);
  if (m <= 0) return std::nullopt;
  // The ray is scaled by depth along the axis, not by distance.
  return _pose.TransformPoint(vimbra::ImagePixelRay(_k, Vec2(float(x), float(y))) * m);
}

std::optional<Vec3> DepthView::Normal(int x, int y) const {
  const auto l = Point(x - 2, y), r = Point(x + 2, y), u = Point(x, y - 2), d = Point(x, y + 2);
  const auto c = Point(x, y);
  if (!l || !r || !u || !d || !c) return std::nullopt;
  Vec3 n = glm::cross(*r - *l, *d - *u);
  const float length = glm::length(n);
  // Written so that NaN is rejected too.
  if (!(length > 1e-9f)) return std::nullopt;
  n /= length;
  return glm::dot(n, _pose.position - *c) < 0 ? -n : n;
}

vimbra::SurfaceSample DepthView::Truth(int x, int y) const {
  // A raw image with its own pose needs its own trace, since the frame's lookup isn't given that
  // pose.
  if (!raw_pose_) return _frame.TrueSurfaceAtDepthPixel(x, y);
  const Vec3 ray = vimbra::ImagePixelRay(_k, Vec2(float(x), float(y)));
  const vimbra::RayHit hit = _tracer.Cast(_pose.position, _pose.rotation * ray);
  vimbra::SurfaceSample s;
  if (!hit.hit) return s;
  s.hit = true;
  s.point = hit.point;
  s.normal = hit.normal;
  s.distance = hit.distance;
  // A distance of 2.5 m along a ray of length 1.25 gives a depth of 2 m.
  s.depth = hit.distance / glm::length(ray);
  s.surface = hit.surface;
  return s;
}

std::optional<DepthView::Projected> DepthView::Project(const Vec3& world) const {
  const Vec3 d = _pose.InverseTransformPoint(world);
  if (d.z <= 1e-4f) return std::nullopt;
  const float px = _k.PrincipalPoint.x + _k.FocalLength.x * d.x / d.z;
  // Minus because image rows grow downwards while y points up.
  const float py = _k.PrincipalPoint.y - _k.FocalLength.y * d.y / d.z;
  const int x = int(std::lround(px)), y = int(std::lround(py));
  if (x < 0 || y < 0 || x >= _width || y >= _height) return std::nullopt;
  return Projected{x, y, d.z};
}

}  // namespace kelvaron::evaluation
