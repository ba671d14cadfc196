#pragma once
// The camera image, ray cast against the world: one ray per pixel (the ray the texture UV space
// gives the pixel's centre), shaded, exposed, gamma-encoded, with a little sensor noise;
// delivered as RGBA for the GPU and as YUV 4:2:0 for the CPU.
#include <cstdint>
#include <vector>

#include "backends/vimbra/row_pool.hpp"
#include "backends/vimbra/sensor_config.hpp"
#include "backends/vimbra/sensor_images.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "backends/vimbra/world_tracer.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron::vimbra {

struct CameraImages {
  RgbaImage rgba;
  YuvImage yuv;
};

// `noiseSeed` varies the sensor noise from frame to frame.
CameraImages RenderCameraImages(const WorldTracer& tracer, const Pose& sensorPose,
                                const TextureSpace& space, const SensorConfig& config,
                                std::uint32_t noiseSeed, std::int64_t timestampNs, RowPool& pool);

// The image set around an RGBA image made elsewhere (a rasteriser's; width x height, tightly
// packed): its YUV is derived from it as above.
CameraImages CameraImagesFromRgba(std::vector<std::uint8_t> rgba, int width, int height,
                                  const SensorConfig& config, std::int64_t timestampNs,
                                  RowPool& pool);

}  // namespace kelvaron::vimbra
