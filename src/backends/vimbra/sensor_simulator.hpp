#pragma once
// The simulated phone's sensors over one world: the ray caster, the sensor settings and
// intrinsics, and the worker threads that render images. Shared by the runtime and its frames.
//
// What each pixel of the camera image and of the depth scan sees comes from a rasteriser when
// the settings give one (SensorConfig::rendering, ::rasterizer), else from the ray caster; the
// ray caster stays the reference for everything else (ground truth, hit tests, planes). A
// rasteriser that cannot be made, or that fails on an image, is logged once and the ray caster
// takes over for good, so a run never goes without images.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "backends/vimbra/camera_image_renderer.hpp"
#include "backends/vimbra/depth_sensor.hpp"
#include "backends/vimbra/phone_depth.hpp"
#include "backends/vimbra/row_pool.hpp"
#include "backends/vimbra/sensor_config.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "backends/vimbra/world_tracer.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron::vimbra {

class SensorSimulator {
 public:
  SensorSimulator(std::shared_ptr<const World> world, const SensorConfig& config);

  const World& GetWorld() const { return _tracer.GetWorld(); }
  const WorldTracer& Tracer() const { return _tracer; }
  const SensorConfig& Config() const { return _config; }
  // The texture UV space of camera and depth images, with their intrinsics.
  const TextureSpace& Space() const { return _space; }
  const CameraIntrinsics& TextureIntrinsics() const { return _space.Texture(); }
  const CameraIntrinsics& DepthIntrinsics() const { return _space.Depth(); }
  int ThreadCount() const { return _pool.ThreadCount(); }
  // Whether images are drawn by the rasteriser (false: ray cast).
  bool Rasterized() const;

  // Renders one image set; thread-safe (renders run one at a time).
  CameraImages RenderCamera(const Pose& sensorPose, std::uint32_t noiseSeed,
                            std::int64_t timestampNs);
  DepthScan Scan(const Pose& sensorPose);
  // Under a phone-like profile, the smoothed and raw depth of one scan seen by frame `frame`
  // share the profile's losses, bleeding and dropout, made once for the latest scan.
  DepthImage16 SmoothDepth(const std::shared_ptr<const DepthScan>& scan, std::uint32_t frame,
                           std::int64_t timestampNs);
  RawDepthImages Raw(const std::shared_ptr<const DepthScan>& scan, std::uint32_t rawIndex,
                     std::int64_t timestampNs, std::uint32_t frame);

  // CPU images handed out and not yet released.
  int LiveCpuImages() const { return _liveCpuImages->load(); }
  // Wraps an image's owner so that the count above follows it.
  std::shared_ptr<const void> TrackCpuImage(std::shared_ptr<const void> owner) const;

 private:
  WorldTracer _tracer;
  SensorConfig _config;
  TextureSpace _space;
  // The phone field of the latest scan asked for, with its seed (under _renderMutex); the weak
  // pointer keeps another scan from being taken for it at the same address.
  const PhoneDepthField& PhoneField(const std::shared_ptr<const DepthScan>& scan,
                                    std::uint32_t seed);
  std::weak_ptr<const DepthScan> _fieldScan;
  std::uint32_t _fieldSeed = 0;
  PhoneDepthField _field;

  // Drops the rasteriser after a failure, saying why.
  void RasterFailed(const std::string& why);

  mutable std::mutex _renderMutex;
  RowPool _pool;
  std::unique_ptr<ISensorRasterizer> _raster;  // under _renderMutex
  std::shared_ptr<std::atomic<int>> _liveCpuImages = std::make_shared<std::atomic<int>>(0);
};

}  // namespace kelvaron::vimbra
