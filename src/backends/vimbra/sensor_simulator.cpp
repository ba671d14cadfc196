/*
 * Renders camera images and depth scans with the rasteriser while there is one, and with the ray
 * caster otherwise. The smoothed and raw depth are then derived from a scan that the caller passes
 * back in, so a scan has to be made first. One mutex covers all of this, since the renders share
 * the rasteriser, the worker pool and the cached phone field.
 */
#include "backends/vimbra/sensor_simulator.hpp"

#include "backends/vimbra/raster_scene.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "core/log.hpp"

namespace kelvaron::vimbra {
namespace {

// Keeps an image alive for a CPU image handle and counts the handle while it lives.
struct TrackedImage {
  std::shared_ptr<const void> owner;
  // Shared rather than referenced, so that a handle released after the simulator is gone still has
  // a counter to decrement.
  std::shared_ptr<std::atomic<int>> counter;
  TrackedImage(std::shared_ptr<const void> o, std::shared_ptr<std::atomic<int>> c)
      : owner(std::move(o)), counter(std::move(c)) {
    ++*counter;
  }
  ~TrackedImage() { --*counter; }
  // A copy would decrement the counter without having incremented it.
  TrackedImage(const TrackedImage&) = delete;
  TrackedImage& operator=(const TrackedImage&) = delete;
};

}  // namespace

SensorSimulator::SensorSimulator(std::shared_ptr<const World> world, const SensorConfig& config)
    : _tracer(std::move(world), config.tracer),
      _config(config),
      _space({config.focalLength, config.principalPoint, config.cameraSize}, config.depthSize),
      _pool(config.threads) {
  if (_config.rendering == SensorRendering::RayCast) return;
  if (!_config.rasterizer) {
    if (_config.rendering == SensorRendering::Raster)
      Log::Error("sensors: rasterising was asked for, but no rasteriser is available; ray casting");
    return;
  }
  // The world is read back through the tracer, because the constructor's own pointer has been
  // moved from.
  auto made = _config.rasterizer(RasterSceneOf(GetWorld()));
  if (made) {
    _raster = std::move(made).Value();
  } else if (_config.rendering == SensorRendering::Raster) {
    Log::Error("sensors: " + made.Error() + "; ray casting");
  } else {
    // Only a warning here, as the settings did not insist on rasterising.
    Log::Warning("sensors: " + made.Error() + "; ray casting");
  }
}

bool SensorSimulator::Rasterized() const {
  // A failing render on another thread may reset the pointer, so even this test needs the lock.
  std::lock_guard<std::mutex> lock(_renderMutex);
  return _raster != nullptr;
}

// Called with _renderMutex held; it must not lock it again, as the mutex isn't recursive. Once the
// pointer is null, the render that failed carries on to the ray caster, and later ones go straight
// there.
void SensorSimulator::RasterFailed(const std::string& why) {
  Log::Error("sensors: the rasteriser failed (" + why + "); ray casting from now on");
  _raster.reset();
}

CameraImages SensorSimulator::RenderCamera(const Pose& sensorPose, std::uint32_t noiseSeed,
                                           std::int64_t timestampNs) {
  std::lock_guard<std::mutex> lock(_renderMutex);
  if (_raster) {
    const RasterView view{sensorPose, _space.ImageIntrinsics(), _space.Texture().FocalLength.x};
    auto rgba = _raster->RenderCamera(view, {_config.exposure, _config.imageNoise, noiseSeed});
    const Vec2i size = view.intrinsics.ImageDimensions;
    if (rgba)
      return CameraImagesFromRgba(std::move(rgba).Value(), size.x, size.y, _config, timestampNs, _pool);
    RasterFailed(rgba.Error());
  }
  return RenderCameraImages(_tracer, sensorPose, _space, _config, noiseSeed, timestampNs, _pool);
}

DepthScan SensorSimulator::Scan(const Pose& sensorPose) {
  std::lock_guard<std::mutex> lock(_renderMutex);
  if (_raster) {
    auto images = _raster->RenderDepth({sensorPose, _space.Depth()});
    if (images) return DepthScanOf(std::move(images).Value(), sensorPose, _space.Depth());
    RasterFailed(images.Error());
  }
  return ScanDepth(_tracer, sensorPose, _space.Depth(), _pool);
}

// Rebuilds the field when the scan or the seed differs from the last call. The result refers to
// _field, which the next rebuild overwrites, so callers keep _renderMutex until they are done with
// it.
const PhoneDepthField& SensorSimulator::PhoneField(const std::shared_ptr<const DepthScan>& scan,
                                                   std::uint32_t seed) {
  if (_fieldScan.lock() != scan || _fieldSeed != seed) {
    _field = MakePhoneDepthField(*scan, _config, seed, _pool);
    _fieldScan = scan;
    _fieldSeed = seed;
  }
  return _field;
}

DepthImage16 SensorSimulator::SmoothDepth(const std::shared_ptr<const DepthScan>& scan,
                                          std::uint32_t frame, std::int64_t timestampNs) {
  std::lock_guard<std::mutex> lock(_renderMutex);
  // IsIdeal ignores the inertial settings, so a profile that sets only those still takes this
  // path.
  if (_config.profile.IsIdeal()) return SmoothedDepth(*scan, _config, frame, timestampNs, _pool);
  return PhoneSmoothedDepth(*scan, PhoneField(scan, PhoneViewSeed(_config, frame)), _config, frame, timestampNs,
                            _pool);
}

RawDepthImages SensorSimulator::Raw(const std::shared_ptr<const DepthScan>& scan,
                                    std::uint32_t rawIndex, std::int64_t timestampNs,
                                    std::uint32_t frame) {
  std::lock_guard<std::mutex> lock(_renderMutex);
  if (_config.profile.IsIdeal()) return RawDepth(*scan, _config, rawIndex, timestampNs, _pool);
  // The field is chosen by frame and not by rawIndex: passing the frame given to SmoothDepth, with
  // the same scan, yields the same seed and reuses its field.
  return PhoneRawDepth(*scan, PhoneField(scan, PhoneViewSeed(_config, frame)), _config, rawIndex, timestampNs,
                       _pool);
}

std::shared_ptr<const void> SensorSimulator::TrackCpuImage(
    std::shared_ptr<const void> owner) const {
  // The shared pointer remembers the real type behind const void, so the destructor still runs and
  // lowers the count. Copies of the handle count once; wrapping an owner twice counts two.
  return std::make_shared<TrackedImage>(std::move(owner), _liveCpuImages);
}

}  // namespace kelvaron::vimbra
