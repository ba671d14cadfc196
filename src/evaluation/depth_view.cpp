#include "evaluation/depth_view.hpp"

#include <cmath>

#include "backends/vimbra/depth_sensor.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "backends/vimbra/world_tracer.hpp"

namespace kelvaron::evaluation {

DepthView::DepthView(const JudgedFrame& judged, bool raw)
    : frame_(judged.frame), tracer_(judged.truth) {
  const vimbra::VimbraFrame& frame = judged.frame;
  pose_ = frame.SensorPose();
  if (raw) {
    raw_ = frame.Raw();
    if (raw_) depth_ = &raw_->depth;
    if (raw_ && frame.RawCaptureInfo()) {
      pose_ = frame.RawCaptureInfo()->SensorPose();
      raw_pose_ = true;
    }
  } else {
    smooth_ = frame.Depth();
    depth_ = smooth_.get();
  }
  if (!depth_ || depth_->width <= 0 || depth_->height <= 0) return;
  width_ = depth_->width;
  height_ = depth_->height;
  k_ = frame.DepthIntrinsics();
}

float DepthView::Metres(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return float(depth_->At(x, y)) / 1000.0f;
}

int DepthView::Confidence(int x, int y) const {
  if (!raw_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return raw_->confidence.values[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
}

std::optional<Vec3> DepthView::Point(int x, int y) const {
  const float m = Metres(x, y);
  if (m <= 0) return std::nullopt;
  return pose_.TransformPoint(vimbra::ImagePixelRay(k_, Vec2(float(x), float(y))) * m);
}

std::optional<Vec3> DepthView::Normal(int x, int y) const {
  const auto l = Point(x - 2, y), r = Point(x + 2, y), u = Point(x, y - 2), d = Point(x, y + 2);
  const auto c = Point(x, y);
  if (!l || !r || !u || !d || !c) return std::nullopt;
  Vec3 n = glm::cross(*r - *l, *d - *u);
  const float length = glm::length(n);
  if (!(length > 1e-9f)) return std::nullopt;
  n /= length;
  return glm::dot(n, pose_.position - *c) < 0 ? -n : n;
}

vimbra::SurfaceSample DepthView::Truth(int x, int y) const {
  if (!raw_pose_) return frame_.TrueSurfaceAtDepthPixel(x, y);
  const Vec3 ray = vimbra::ImagePixelRay(k_, Vec2(float(x), float(y)));
  const vimbra::RayHit hit = tracer_.Cast(pose_.position, pose_.rotation * ray);
  vimbra::SurfaceSample s;
  if (!hit.hit) return s;
  s.hit = true;
  s.point = hit.point;
  s.normal = hit.normal;
  s.distance = hit.distance;
  s.depth = hit.distance / glm::length(ray);
  s.surface = hit.surface;
  return s;
}

std::optional<DepthView::Projected> DepthView::Project(const Vec3& world) const {
  const Vec3 d = pose_.InverseTransformPoint(world);
  if (d.z <= 1e-4f) return std::nullopt;
  const float px = k_.PrincipalPoint.x + k_.FocalLength.x * d.x / d.z;
  const float py = k_.PrincipalPoint.y - k_.FocalLength.y * d.y / d.z;
  const int x = int(std::lround(px)), y = int(std::lround(py));
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return std::nullopt;
  return Projected{x, y, d.z};
}

}  // namespace kelvaron::evaluation
