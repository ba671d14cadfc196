#pragma once
// The simulated depth sensor. A scan ray casts the world once per depth pixel; from it come the
// smoothed depth (hole-free on every surface within range, softened across edges), the raw depth
// (no value on dark or grazing surfaces, at depth edges, past its range and at random dropouts;
// noise that grows with the square of the distance) and the raw depth's confidence.
#include <cstdint>
#include <vector>

#include "backends/vimbra/row_pool.hpp"
#include "backends/vimbra/sensor_config.hpp"
#include "backends/vimbra/sensor_images.hpp"
#include "backends/vimbra/world_tracer.hpp"
#include "platform/ar/ar_types.hpp"
#include "platform/sensor_rasterizer.hpp"

namespace kelvaron::vimbra {

// What the sensor faces at each pixel (row-major, row 0 first).
struct DepthScan {
  int width = 0;
  int height = 0;
  std::vector<float> depth;      // true metres along the viewing axis; 0 where nothing is hit
  std::vector<float> facing;     // |cos| of the angle between the ray and the surface normal
  std::vector<float> luminance;  // the surface's albedo luminance
  std::vector<int> surface;      // index into World::surfaces; -1 where nothing is hit
  std::vector<Vec3> point;       // world point seen
};

DepthScan ScanDepth(const WorldTracer& tracer, const Pose& sensorPose,
                    const CameraIntrinsics& depthCamera, RowPool& pool);
// The scan of what a rasteriser saw from the same pose with the same intrinsics: the world
// points follow from the depth along each pixel's ray.
DepthScan DepthScanOf(RasterDepthImages images, const Pose& sensorPose,
                      const CameraIntrinsics& depthCamera);

// Under a profile other than "ideal", phone_depth.hpp makes the images; `frame` seeds the noise
// that changes every frame.
DepthImage16 SmoothedDepth(const DepthScan& scan, const SensorConfig& config, std::uint32_t frame,
                           std::int64_t timestampNs, RowPool& pool);

struct RawDepthImages {
  DepthImage16 depth;
  ConfidenceImage8 confidence;
};
// `rawIndex` picks the noise of this raw image.
RawDepthImages RawDepth(const DepthScan& scan, const SensorConfig& config, std::uint32_t rawIndex,
                        std::int64_t timestampNs, RowPool& pool);

// RawDepth's parts, for profiles that add steps to its pass over the image: images of the scan's
// size without values, and the sensor settings' model on rows [y0, y1) of `depth` (the scan's, or
// what a profile leaves of it: same layout), with the scan's facing and luminance.
RawDepthImages EmptyRawDepth(const DepthScan& scan, std::int64_t timestampNs);
void RawDepthRows(const DepthScan& scan, const float* depth, const SensorConfig& config,
                  std::uint32_t rawIndex, int y0, int y1, RawDepthImages& out);

}  // namespace kelvaron::vimbra
