#include "backends/vimbra/vimbra_frame.hpp"

#include <algorithm>
#include <cmath>

#include "backends/vimbra/sensor_noise.hpp"

namespace kelvaron::vimbra {

std::shared_ptr<const RawDepthImages> RawCapture::Images(
    const std::function<std::shared_ptr<const DepthScan>()>& sameView) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!images_ && sim_) {
    scan_ = sameView ? sameView() : std::make_shared<const DepthScan>(sim_->Scan(sensorPose_));
    images_ = std::make_shared<const RawDepthImages>(sim_->Raw(scan_, index_, timestamp_, frame_));
  }
  return images_;
}

std::shared_ptr<const DepthScan> RawCapture::Scan() const {
  Images();
  std::lock_guard<std::mutex> lock(mutex_);
  return scan_;
}

VimbraFrame::VimbraFrame(std::shared_ptr<SensorSimulator> sim, State state)
    : sim_(std::move(sim)), state_(std::move(state)) {}

ViewWindow VimbraFrame::GetViewWindow() const {
  return ComputeViewWindow(sim_->Space(), state_.orientation, state_.screenSize);
}

DisplayUvs VimbraFrame::GetDisplayUvs() const {
  return ComputeDisplayUvs(sim_->Space(), state_.orientation, state_.screenSize);
}

DisplayUvs VimbraFrame::GetDisplayUvs(ScreenOrientation orientation) const {
  if (!IsKnownOrientation(orientation)) return GetDisplayUvs();
  const Vec2i screen = ScreenSizeFor(state_.orientation, state_.screenSize, orientation);
  return ComputeDisplayUvs(sim_->Space(), orientation, screen);
}

Mat4 VimbraFrame::ProjectionMatrix(float nearClip, float farClip) const {
  return vimbra::ProjectionMatrix(GetViewWindow(), nearClip, farClip);
}

ArStatus VimbraFrame::RawDepthStatus() const {
  if (state_.depthStatus != AR_SUCCESS) return state_.depthStatus;
  return state_.raw ? AR_SUCCESS : AR_ERROR_NOT_YET_AVAILABLE;
}

std::shared_ptr<const CameraImages> VimbraFrame::Camera() const {
  MarkUse(kUsesCamera);
  return MakeCamera();
}

std::shared_ptr<const DepthImage16> VimbraFrame::Depth() const {
  MarkUse(kUsesDepth);
  return MakeDepth();
}

std::shared_ptr<const SurfaceIdImage> VimbraFrame::SurfaceIds() const {
  if (state_.recorded) return state_.surfaces;
  return std::make_shared<const SurfaceIdImage>(SurfaceIdsOf(*GetDepthScan(), state_.timestampNs));
}

std::shared_ptr<const RawDepthImages> VimbraFrame::Raw() const {
  MarkUse(kUsesRaw);
  return MakeRaw();
}

void VimbraFrame::Prefetch(unsigned uses, const std::atomic<bool>& cancel) const {
  if ((uses & kUsesDepth) && !cancel) (void)MakeDepth();
  if ((uses & kUsesRaw) && !cancel) (void)MakeRaw();
  if ((uses & kUsesCamera) && !cancel) (void)MakeCamera();
}

std::shared_ptr<const CameraImages> VimbraFrame::MakeCamera() const {
  if (state_.cameraStatus != AR_SUCCESS) return nullptr;
  if (state_.recorded) return state_.camera;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!camera_) {
    const std::uint32_t seed = Hash32(sim_->Config().seed, std::uint32_t(state_.index), 0xca3e);
    camera_ = std::make_shared<const CameraImages>(
        sim_->RenderCamera(state_.sensorPose, seed, state_.timestampNs));
  }
  return camera_;
}

std::shared_ptr<const DepthScan> VimbraFrame::GetScan() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!scan_) scan_ = std::make_shared<const DepthScan>(sim_->Scan(state_.sensorPose));
  return scan_;
}

std::shared_ptr<const DepthScan> VimbraFrame::GetDepthScan() const {
  if (state_.DepthPose() == state_.sensorPose) return GetScan();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!depthScan_) depthScan_ = std::make_shared<const DepthScan>(sim_->Scan(state_.DepthPose()));
  return depthScan_;
}

std::shared_ptr<const DepthImage16> VimbraFrame::MakeDepth() const {
  if (state_.depthStatus != AR_SUCCESS) return nullptr;
  if (state_.recorded) return state_.depth;
  auto scan = GetDepthScan();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!depth_) {
    depth_ = std::make_shared<const DepthImage16>(
        sim_->SmoothDepth(scan, std::uint32_t(state_.index), state_.timestampNs));
  }
  return depth_;
}

std::shared_ptr<const RawDepthImages> VimbraFrame::MakeRaw() const {
  if (RawDepthStatus() != AR_SUCCESS) return nullptr;
  if (state_.raw->Recorded()) return state_.raw->Images();
  // The frame that took the raw image sees the same view.
  if (state_.raw->TimestampNs() == state_.timestampNs &&
      state_.raw->SensorPose() == state_.DepthPose())
    return state_.raw->Images([this] { return GetDepthScan(); });
  return state_.raw->Images();
}

ArCpuImage VimbraFrame::Wrap(ArImageKind kind, int width, int height, std::int64_t timestamp,
                             std::vector<ArImagePlane> planes,
                             std::shared_ptr<const void> owner) const {
  return ArCpuImage(kind, width, height, timestamp, std::move(planes),
                    sim_->TrackCpuImage(std::move(owner)));
}

ArCpuImage VimbraFrame::AcquireCameraImage() const {
  auto images = Camera();
  if (!images) return {};
  const YuvImage& yuv = images->yuv;
  return Wrap(ArImageKind::CameraYuv, yuv.width, yuv.height, yuv.timestampNs, PlanesOf(yuv),
              images);
}

ArCpuImage VimbraFrame::AcquireCameraRgba() const {
  auto images = Camera();
  if (!images) return {};
  const RgbaImage& rgba = images->rgba;
  return Wrap(ArImageKind::CameraRgba, rgba.width, rgba.height, rgba.timestampNs, PlanesOf(rgba),
              images);
}

ArCpuImage VimbraFrame::AcquireDepthImage() const {
  auto depth = Depth();
  if (!depth) return {};
  return Wrap(ArImageKind::Depth, depth->width, depth->height, depth->timestampNs, PlanesOf(*depth),
              depth);
}

ArCpuImage VimbraFrame::AcquireRawDepthImage() const {
  auto raw = Raw();
  if (!raw) return {};
  return Wrap(ArImageKind::RawDepth, raw->depth.width, raw->depth.height, raw->depth.timestampNs,
              PlanesOf(raw->depth), raw);
}

ArCpuImage VimbraFrame::AcquireRawDepthConfidenceImage() const {
  auto raw = Raw();
  if (!raw) return {};
  const ConfidenceImage8& c = raw->confidence;
  return Wrap(ArImageKind::RawDepthConfidence, c.width, c.height, c.timestampNs, PlanesOf(c), raw);
}

float VimbraFrame::RegionConfidence(int x, int y, int width, int height) const {
  auto raw = Raw();
  if (!raw) return -1.0f;
  const Vec2i screen = state_.screenSize;
  const int x0 = std::max(x, 0), x1 = std::min(x + std::max(width, 0), screen.x);
  const int y0 = std::max(y, 0), y1 = std::min(y + std::max(height, 0), screen.y);
  if (x1 <= x0 || y1 <= y0) return -1.0f;

  // The covered screen pixels' centres, as screen UV (bottom-left origin), to raw depth pixels.
  const DisplayUvs uvs = GetDisplayUvs();
  const Vec2 span(float(std::max(screen.x - 1, 1)), float(std::max(screen.y - 1, 1)));
  const ConfidenceImage8& conf = raw->confidence;
  const Vec2 rawSpan(float(std::max(conf.width - 1, 1)), float(std::max(conf.height - 1, 1)));
  Vec2 lo(1e30f), hi(-1e30f);
  for (int cx : {x0, x1 - 1}) {
    for (int cy : {y0, y1 - 1}) {
      const Vec2 screenUv(float(cx) / span.x, float(screen.y - 1 - cy) / span.y);
      const Vec2 p = uvs.At(screenUv) * rawSpan;
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  }
  const int px0 = std::clamp(int(std::lround(lo.x)), 0, conf.width - 1);
  const int px1 = std::clamp(int(std::lround(hi.x)), 0, conf.width - 1);
  const int py0 = std::clamp(int(std::lround(lo.y)), 0, conf.height - 1);
  const int py1 = std::clamp(int(std::lround(hi.y)), 0, conf.height - 1);
  double sum = 0.0;
  int count = 0;
  for (int py = py0; py <= py1; ++py) {
    for (int px = px0; px <= px1; ++px) {
      sum += conf.values[std::size_t(py) * std::size_t(conf.width) + std::size_t(px)];
      ++count;
    }
  }
  return float(sum / (255.0 * count));
}

SurfaceSample VimbraFrame::Sample(const Vec3& origin, const Vec3& direction) const {
  SurfaceSample s;
  const RayHit hit = sim_->Tracer().Cast(origin, direction);
  if (!hit.hit) return s;
  s.hit = true;
  s.point = hit.point;
  s.normal = hit.normal;
  s.distance = hit.distance;
  s.depth = glm::dot(hit.point - state_.sensorPose.position, state_.sensorPose.Forward());
  s.surface = hit.surface;
  return s;
}

SurfaceSample VimbraFrame::TrueSurfaceAtScreenUv(Vec2 uv) const {
  const Vec3 ray = ScreenUvRay(GetViewWindow(), uv);
  return Sample(state_.cameraPose.position, state_.cameraPose.rotation * ray);
}

SurfaceSample VimbraFrame::TrueSurfaceAtScreenPixel(int x, int y) const {
  const Vec2 span(float(std::max(state_.screenSize.x - 1, 1)),
                  float(std::max(state_.screenSize.y - 1, 1)));
  return TrueSurfaceAtScreenUv(Vec2(float(x), float(y)) / span);
}

SurfaceSample VimbraFrame::TrueSurfaceAtDepthPixel(int x, int y) const {
  const Vec3 ray = ImagePixelRay(sim_->DepthIntrinsics(), Vec2(float(x), float(y)));
  return Sample(state_.sensorPose.position, state_.sensorPose.rotation * ray);
}

SurfaceSample VimbraFrame::TrueSurfaceAtCameraPixel(int x, int y) const {
  const Vec3 ray = sim_->Space().CameraPixelRay(x, y);
  return Sample(state_.sensorPose.position, state_.sensorPose.rotation * ray);
}

std::vector<float> VimbraFrame::TrueDepthImage() const {
  return GetScan()->depth;
}

}  // namespace kelvaron::vimbra
