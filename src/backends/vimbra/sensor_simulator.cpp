#include "backends/vimbra/sensor_simulator.hpp"

#include "backends/vimbra/view_geometry.hpp"

namespace kelvaron::vimbra {
namespace {

// Keeps an image alive for a CPU image handle and counts the handle while it lives.
struct TrackedImage {
  std::shared_ptr<const void> owner;
  std::shared_ptr<std::atomic<int>> counter;
  TrackedImage(std::shared_ptr<const void> o, std::shared_ptr<std::atomic<int>> c)
      : owner(std::move(o)), counter(std::move(c)) {
    ++*counter;
  }
  ~TrackedImage() { --*counter; }
  TrackedImage(const TrackedImage&) = delete;
  TrackedImage& operator=(const TrackedImage&) = delete;
};

}  // namespace

SensorSimulator::SensorSimulator(std::shared_ptr<const World> world, const SensorConfig& config)
    : tracer_(std::move(world), config.tracer),
      config_(config),
      space_({config.focalLength, config.principalPoint, config.cameraSize}, config.depthSize),
      pool_(config.threads) {}

CameraImages SensorSimulator::RenderCamera(const Pose& sensorPose, std::uint32_t noiseSeed,
                                           std::int64_t timestampNs) {
  std::lock_guard<std::mutex> lock(renderMutex_);
  return RenderCameraImages(tracer_, sensorPose, space_, config_, noiseSeed, timestampNs, pool_);
}

DepthScan SensorSimulator::Scan(const Pose& sensorPose) {
  std::lock_guard<std::mutex> lock(renderMutex_);
  return ScanDepth(tracer_, sensorPose, space_.Depth(), pool_);
}

const PhoneDepthField& SensorSimulator::PhoneField(const std::shared_ptr<const DepthScan>& scan,
                                                   std::uint32_t seed) {
  if (fieldScan_.lock() != scan || fieldSeed_ != seed) {
    field_ = MakePhoneDepthField(*scan, config_, seed, pool_);
    fieldScan_ = scan;
    fieldSeed_ = seed;
  }
  return field_;
}

DepthImage16 SensorSimulator::SmoothDepth(const std::shared_ptr<const DepthScan>& scan,
                                          std::uint32_t frame, std::int64_t timestampNs) {
  std::lock_guard<std::mutex> lock(renderMutex_);
  if (config_.profile.IsIdeal()) return SmoothedDepth(*scan, config_, frame, timestampNs, pool_);
  return PhoneSmoothedDepth(*scan, PhoneField(scan, PhoneViewSeed(config_, frame)), config_, frame, timestampNs,
                            pool_);
}

RawDepthImages SensorSimulator::Raw(const std::shared_ptr<const DepthScan>& scan,
                                    std::uint32_t rawIndex, std::int64_t timestampNs,
                                    std::uint32_t frame) {
  std::lock_guard<std::mutex> lock(renderMutex_);
  if (config_.profile.IsIdeal()) return RawDepth(*scan, config_, rawIndex, timestampNs, pool_);
  return PhoneRawDepth(*scan, PhoneField(scan, PhoneViewSeed(config_, frame)), config_, rawIndex, timestampNs,
                       pool_);
}

std::shared_ptr<const void> SensorSimulator::TrackCpuImage(
    std::shared_ptr<const void> owner) const {
  return std::make_shared<TrackedImage>(std::move(owner), liveCpuImages_);
}

}  // namespace kelvaron::vimbra
