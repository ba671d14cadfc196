/*
 * Serves one frame's images, view geometry and true surfaces from its State and the sensor
 * simulator. The image getters mark the use and call the Make functions, which hand out recorded
 * images as they are or build an image on first demand and keep it. Prefetch calls the Make
 * functions directly, so work done ahead is not marked as use. Scans are kept too, so images taken
 * from the same pose share one, and a RawCapture does the same for raw depth under a mutex of its
 * own.
 */
#include "backends/vimbra/vimbra_frame.hpp"

#include <algorithm>
#include <cmath>

#include "backends/vimbra/sensor_noise.hpp"

namespace kelvaron::vimbra {

std::shared_ptr<const RawDepthImages> RawCapture::Images(
    const std::function<std::shared_ptr<const DepthScan>()>& sameView) const {
  // Held while the images are made, so that simultaneous callers wait for one result instead of
  // each making their own. `sameView` runs under this lock: it must not call back into this
  // capture, and must return a scan taken from _sensorPose.
  std::lock_guard<std::mutex> lock(_mutex);
  if (!_images && _sim) {
    _scan = sameView ? sameView() : std::make_shared<const DepthScan>(_sim->Scan(_sensorPose));
    _images = std::make_shared<const RawDepthImages>(_sim->Raw(_scan, _index, _timestamp, _frame));
  }
  return _images;
}

std::shared_ptr<const DepthScan> RawCapture::Scan() const {
  // Makes the scan if need be. It has to come before the lock, because Images takes the same
  // non-recursive mutex.
  Images();
  std::lock_guard<std::mutex> lock(_mutex);
  return _scan;
}

VimbraFrame::VimbraFrame(std::shared_ptr<SensorSimulator> sim, State state)
    : _sim(std::move(sim)), _state(std::move(state)) {}

ViewWindow VimbraFrame::GetViewWindow() const {
  return ComputeViewWindow(_sim->Space(), _state.orientation, _state.screenSize);
}

DisplayUvs VimbraFrame::GetDisplayUvs() const {
  return ComputeDisplayUvs(_sim->Space(), _state.orientation, _state.screenSize);
}

DisplayUvs VimbraFrame::GetDisplayUvs(ScreenOrientation orientation) const {
  if (!IsKnownOrientation(orientation)) return GetDisplayUvs();
  // The screen is turned along with the orientation: a 1080 x 1920 portrait screen is treated as
  // 1920 x 1080 for landscape.
  const Vec2i screen = ScreenSizeFor(_state.orientation, _state.screenSize, orientation);
  return ComputeDisplayUvs(_sim->Space(), orientation, screen);
}

Mat4 VimbraFrame::ProjectionMatrix(float nearClip, float farClip) const {
  // Qualified because the member of the same name hides the free function.
  return vimbra::ProjectionMatrix(GetViewWindow(), nearClip, farClip);
}

ArStatus VimbraFrame::RawDepthStatus() const {
  // A depth error is passed on first; a missing raw capture is reported only when depth itself is
  // available.
  if (_state.depthStatus != AR_SUCCESS) return _state.depthStatus;
  return _state.raw ? AR_SUCCESS : AR_ERROR_NOT_YET_AVAILABLE;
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
  // Simulated surface ids are built anew on every call and, unlike the other images, neither kept
  // nor marked as used.
  if (_state.recorded) return _state.surfaces;
  return std::make_shared<const SurfaceIdImage>(SurfaceIdsOf(*GetDepthScan(), _state.timestampNs));
}

std::shared_ptr<const RawDepthImages> VimbraFrame::Raw() const {
  MarkUse(kUsesRaw);
  return MakeRaw();
}

void VimbraFrame::Prefetch(unsigned uses, const std::atomic<bool>& cancel) const {
  // `cancel` is looked at before each image, so one already begun is finished. The results can be
  // dropped here because the Make functions keep them.
  if ((uses & kUsesDepth) && !cancel) (void)MakeDepth();
  if ((uses & kUsesRaw) && !cancel) (void)MakeRaw();
  if ((uses & kUsesCamera) && !cancel) (void)MakeCamera();
}

std::shared_ptr<const CameraImages> VimbraFrame::MakeCamera() const {
  if (_state.cameraStatus != AR_SUCCESS) return nullptr;
  if (_state.recorded) return _state.camera;
  std::lock_guard<std::mutex> lock(_mutex);
  if (!_camera) {
    // The seed depends only on the configured seed and the frame's index, so the same frame of a
    // repeated run gets the same one.
    const std::uint32_t seed = Hash32(_sim->Config().seed, std::uint32_t(_state.index), 0xca3e);
    _camera = std::make_shared<const CameraImages>(
        _sim->RenderCamera(_state.sensorPose, seed, _state.timestampNs));
  }
  return _camera;
}

std::shared_ptr<const DepthScan> VimbraFrame::GetScan() const {
  std::lock_guard<std::mutex> lock(_mutex);
  if (!_scan) _scan = std::make_shared<const DepthScan>(_sim->Scan(_state.sensorPose));
  return _scan;
}

std::shared_ptr<const DepthScan> VimbraFrame::GetDepthScan() const {
  // With equal poses one scan serves both depth and GetScan's callers. This returns before the
  // lock is taken, since GetScan locks the same mutex.
  if (_state.DepthPose() == _state.sensorPose) return GetScan();
  std::lock_guard<std::mutex> lock(_mutex);
  if (!_depthScan) _depthScan = std::make_shared<const DepthScan>(_sim->Scan(_state.DepthPose()));
  return _depthScan;
}

std::shared_ptr<const DepthImage16> VimbraFrame::MakeDepth() const {
  if (_state.depthStatus != AR_SUCCESS) return nullptr;
  if (_state.recorded) return _state.depth;
  // Fetched before locking: GetDepthScan takes _mutex itself and would deadlock under it.
  auto scan = GetDepthScan();
  std::lock_guard<std::mutex> lock(_mutex);
  if (!_depth) {
    _depth = std::make_shared<const DepthImage16>(
        _sim->SmoothDepth(scan, std::uint32_t(_state.index), _state.timestampNs));
  }
  return _depth;
}

std::shared_ptr<const RawDepthImages> VimbraFrame::MakeRaw() const {
  // Success also means that _state.raw is set. This method must not hold _mutex: the capture locks
  // its own mutex and then, through the callback below, GetDepthScan locks this frame's.
  if (RawDepthStatus() != AR_SUCCESS) return nullptr;
  if (_state.raw->Recorded()) return _state.raw->Images();
  // The frame that took the raw image sees the same view.
  if (_state.raw->TimestampNs() == _state.timestampNs &&
      _state.raw->SensorPose() == _state.DepthPose())
    return _state.raw->Images([this] { return GetDepthScan(); });
  return _state.raw->Images();
}

// `owner` is the shared object that the planes were made from; raw depth and confidence pass the
// same one. The acquire methods return an empty ArCpuImage instead when their source is null.
ArCpuImage VimbraFrame::Wrap(ArImageKind kind, int width, int height, std::int64_t timestamp,
                             std::vector<ArImagePlane> planes,
                             std::shared_ptr<const void> owner) const {
  return ArCpuImage(kind, width, height, timestamp, std::move(planes),
                    _sim->TrackCpuImage(std::move(owner)));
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

// Mean confidence, 0 to 1, of the raw depth pixels under a screen rectangle whose y counts down
// from the top. Returns -1 without raw depth or when nothing of the rectangle is on the screen.
float VimbraFrame::RegionConfidence(int x, int y, int width, int height) const {
  auto raw = Raw();
  if (!raw) return -1.0f;
  const Vec2i screen = _state.screenSize;
  // Clips to the screen, the end being exclusive: x = -10 with width 30 covers columns 0 to 19. A
  // negative size counts as zero.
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
      // Flips y to the UV's bottom-left origin: on a screen 1000 high, row 0 gives v = 1 and row
      // 999 gives v = 0.
      const Vec2 screenUv(float(cx) / span.x, float(screen.y - 1 - cy) / span.y);
      const Vec2 p = uvs.At(screenUv) * rawSpan;
      // The corners may arrive in any order, since the turn from screen to texture can swap or
      // flip the axes.
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  }
  // As lo <= hi, each first index stays at or below its last after rounding and clamping. At least
  // one pixel is therefore summed, even for a tiny region, and count is never 0.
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
  // Scales the bytes to 0..1: two pixels of 255 and 0 give 255 / 510 = 0.5.
  return float(sum / (255.0 * count));
}

SurfaceSample VimbraFrame::Sample(const Vec3& origin, const Vec3& direction) const {
  SurfaceSample s;
  const RayHit hit = _sim->Tracer().Cast(origin, direction);
  if (!hit.hit) return s;
  s.hit = true;
  s.point = hit.point;
  s.normal = hit.normal;
  s.distance = hit.distance;
  // Depth is measured along the sensor's forward axis, not along the ray: a point 3 m ahead and 4
  // m to the side has depth 3, not 5.
  s.depth = glm::dot(hit.point - _state.sensorPose.position, _state.sensorPose.Forward());
  s.surface = hit.surface;
  return s;
}

SurfaceSample VimbraFrame::TrueSurfaceAtScreenUv(Vec2 uv) const {
  const Vec3 ray = ScreenUvRay(GetViewWindow(), uv);
  // Screen rays are in the screen-oriented camera frame, so they need cameraPose; the image pixel
  // rays further down are in the sensor frame and use sensorPose.
  return Sample(_state.cameraPose.position, _state.cameraPose.rotation * ray);
}

SurfaceSample VimbraFrame::TrueSurfaceAtScreenPixel(int x, int y) const {
  // Pixel centres span UV 0 to 1, so x = 1919 on a 1920 wide screen gives u = 1. Here y counts up
  // from the bottom, unlike in RegionConfidence.
  const Vec2 span(float(std::max(_state.screenSize.x - 1, 1)),
                  float(std::max(_state.screenSize.y - 1, 1)));
  return TrueSurfaceAtScreenUv(Vec2(float(x), float(y)) / span);
}

SurfaceSample VimbraFrame::TrueSurfaceAtDepthPixel(int x, int y) const {
  // Uses the depth image's pixel grid but this frame's sensorPose, whereas Depth() is scanned from
  // DepthPose(), which can differ.
  const Vec3 ray = ImagePixelRay(_sim->DepthIntrinsics(), Vec2(float(x), float(y)));
  return Sample(_state.sensorPose.position, _state.sensorPose.rotation * ray);
}

SurfaceSample VimbraFrame::TrueSurfaceAtCameraPixel(int x, int y) const {
  const Vec3 ray = _sim->Space().CameraPixelRay(x, y);
  return Sample(_state.sensorPose.position, _state.sensorPose.rotation * ray);
}

std::vector<float> VimbraFrame::TrueDepthImage() const {
  // Returns a copy, scanning from sensorPose first if that has not been done yet.
  return GetScan()->depth;
}

}  // namespace kelvaron::vimbra
