/*
 * Produces what a depth camera would report, in two stages. ScanDepth (by ray casts) or
 * DepthScanOf (from a rasteriser's images) fills a noise-free DepthScan, and SmoothedDepth and
 * RawDepth turn that scan into millimetre images, handing over to the phone versions when the
 * profile is not ideal. Work is split by rows over the pool: workers share the scan for reading
 * and write just the pixels of their own rows, so no locking is needed. Random draws are keyed by
 * seed, image index and pixel index, so the split does not change the result.
 */
#include "backends/vimbra/depth_sensor.hpp"

#include <algorithm>
#include <cmath>

#include "backends/vimbra/phone_depth.hpp"
#include "backends/vimbra/sensor_noise.hpp"
#include "backends/vimbra/surface_shading.hpp"
#include "backends/vimbra/view_geometry.hpp"

namespace kelvaron::vimbra {
namespace {

// Zero means "no value" in these images, so a real reading is held to 1 at least: 0.0002 m becomes
// 1, 1.2346 m becomes 1235, and 40 m is capped at 32767.
std::uint16_t ToMillimetres(float metres) {
  return std::uint16_t(std::clamp(std::lround(metres * 1000.0f), 1L, 32767L));
}

// 0 below `lo`, 1 above `hi`, linear between.
float Ramp(float v, float lo, float hi) {
  // With hi at or below lo the ramp turns into a step at hi, which avoids dividing by zero.
  return hi > lo ? std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f) : (v >= hi ? 1.0f : 0.0f);
}

// Compares the pixel with its four direct neighbours; those outside the image are ignored, and one
// without depth counts as an edge. The threshold is relative: with a jump of 0.05, a pixel at 2 m
// is at an edge when a neighbour differs by more than 0.1 m.
bool AtDepthEdge(const DepthScan& scan, const float* depth, int x, int y, float z, float jump) {
  const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
  for (int k = 0; k < 4; ++k) {
    const int nx = x + dx[k], ny = y + dy[k];
    if (nx < 0 || ny < 0 || nx >= scan.width || ny >= scan.height) continue;
    const float n = depth[std::size_t(ny) * std::size_t(scan.width) + std::size_t(nx)];
    if (n <= 0.0f || std::abs(n - z) > jump * z) return true;
  }
  return false;
}

}  // namespace

DepthScan ScanDepth(const WorldTracer& tracer, const Pose& sensorPose,
                    const CameraIntrinsics& depthCamera, RowPool& pool) {
  const World& world = tracer.GetWorld();
  DepthScan scan;
  scan.width = depthCamera.ImageDimensions.x;
  scan.height = depthCamera.ImageDimensions.y;
  const std::size_t n = std::size_t(scan.width) * std::size_t(scan.height);
  scan.depth.assign(n, 0.0f);
  scan.facing.assign(n, 0.0f);
  scan.luminance.assign(n, 0.0f);
  scan.surface.assign(n, -1);
  scan.point.assign(n, Vec3(0.0f));
  const Vec3 forward = sensorPose.Forward();
  pool.ParallelFor(scan.height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < scan.width; ++x) {
        const Vec3 ray = ImagePixelRay(depthCamera, Vec2(float(x), float(y)));
        const Vec3 dir = glm::normalize(sensorPose.rotation * ray);
        const RayHit hit = tracer.Cast(sensorPose.position, dir);
        // A miss keeps the values assigned above: depth 0 and surface -1.
        if (!hit.hit) continue;
        const std::size_t i = std::size_t(y) * std::size_t(scan.width) + std::size_t(x);
        // Depth is measured along the viewing axis and not along the ray: a hit 2 m away on a ray
        // 30 degrees off the axis has a depth of 1.73 m.
        scan.depth[i] = glm::dot(hit.point - sensorPose.position, forward);
        scan.surface[i] = hit.surface;
        scan.point[i] = hit.point;
        const float facing = std::abs(glm::dot(hit.normal, dir));
        scan.facing[i] = facing;
        // Approximate width in metres of the surface patch behind one pixel. At 2 m, with a ray of
        // length 1 and a focal length of 500 pixels, it is 4 mm seen head-on; the floor of 0.1
        // limits the stretch at grazing angles to ten times that, 40 mm.
        const float footprint =
            hit.distance * glm::length(ray) / (depthCamera.FocalLength.x * std::max(facing, 0.1f));
        const SurfaceMaterial& m =
            world.materials[std::size_t(world.surfaces[std::size_t(hit.surface)].material)];
        scan.luminance[i] = Luminance(SurfaceAlbedo(m, hit, footprint));
      }
    }
  });
  return scan;
}

// Takes over the images' buffers instead of copying them, then rebuilds the world points. Pixels
// without a surface keep a point of zero, so surface has to be checked before point is used.
DepthScan DepthScanOf(RasterDepthImages images, const Pose& sensorPose,
                      const CameraIntrinsics& depthCamera) {
  DepthScan scan;
  scan.width = images.width;
  scan.height = images.height;
  scan.depth = std::move(images.depth);
  scan.facing = std::move(images.facing);
  scan.luminance = std::move(images.luminance);
  scan.surface = std::move(images.surface);
  scan.point.assign(scan.depth.size(), Vec3(0.0f));
  for (int y = 0; y < scan.height; ++y) {
    for (int x = 0; x < scan.width; ++x) {
      const std::size_t i = std::size_t(y) * std::size_t(scan.width) + std::size_t(x);
      if (scan.surface[i] < 0) continue;
      const Vec3 ray = ImagePixelRay(depthCamera, Vec2(float(x), float(y)));
      scan.point[i] = sensorPose.position + sensorPose.rotation * (ray * scan.depth[i]);
    }
  }
  return scan;
}

DepthImage16 SmoothedDepth(const DepthScan& scan, const SensorConfig& config, std::uint32_t frame,
                           std::int64_t timestampNs, RowPool& pool) {
  if (!config.profile.IsIdeal()) return PhoneSmoothedDepth(scan, config, frame, timestampNs, pool);
  DepthImage16 out;
  out.width = scan.width;
  out.height = scan.height;
  out.timestampNs = timestampNs;
  out.millimetres.assign(scan.depth.size(), 0);
  auto inRange = [&](float z) { return z >= config.depthMinRange && z <= config.depthMaxRange; };
  static constexpr float kWeights[3] = {1.0f, 2.0f, 1.0f};
  pool.ParallelFor(scan.height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < scan.width; ++x) {
        const std::size_t i = std::size_t(y) * std::size_t(scan.width) + std::size_t(x);
        if (!inRange(scan.depth[i])) continue;
        // A small blur over the neighbours that have depth, in inverse depth, which is affine
        // across the image on any flat surface: flat surfaces keep their depth, edges go soft.
        float sum = 0.0f, weight = 0.0f;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= scan.width || ny >= scan.height) continue;
            const float z = scan.depth[std::size_t(ny) * std::size_t(scan.width) + std::size_t(nx)];
            if (!inRange(z)) continue;
            const float wgt = kWeights[dx + 1] * kWeights[dy + 1];
            sum += wgt / z;
            weight += wgt;
          }
        }
        // The result is a weighted harmonic mean. With the left and centre columns at 1 m and the
        // right one at 2 m, the column weights 4, 8 and 4 give 16 / (4 + 8 + 2) = 1.143 m. The
        // centre pixel has passed the range test itself, so weight is at least 4.
        out.millimetres[i] = ToMillimetres(weight / sum);
      }
    }
  });
  return out;
}

RawDepthImages EmptyRawDepth(const DepthScan& scan, std::int64_t timestampNs) {
  RawDepthImages out;
  out.depth.width = out.confidence.width = scan.width;
  out.depth.height = out.confidence.height = scan.height;
  out.depth.timestampNs = out.confidence.timestampNs = timestampNs;
  out.depth.millimetres.assign(scan.depth.size(), 0);
  out.confidence.values.assign(scan.depth.size(), 0);
  return out;
}

// Expects `out` to come from EmptyRawDepth: a rejected pixel is just skipped and so keeps depth 0
// and confidence 0. The edge test also reads the rows next to y0 and y1, so `depth` must be
// complete for the whole image before any band starts.
void RawDepthRows(const DepthScan& scan, const float* depth, const SensorConfig& config,
                  std::uint32_t rawIndex, int y0, int y1, RawDepthImages& out) {
  const std::uint32_t seed = Hash32(config.seed, rawIndex, 0x5eed);
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < scan.width; ++x) {
      const std::size_t i = std::size_t(y) * std::size_t(scan.width) + std::size_t(x);
      const float z = depth[i];
      const float facing = scan.facing[i];
      const float lum = scan.luminance[i];
      // Range is tested on the depth before noise, so a stored reading can land slightly outside
      // it. The upper limit also keeps 1 - far from going negative in the power below.
      if (z < config.rawMinRange || z > config.rawMaxRange) continue;
      if (facing < config.grazingCosine || lum < config.darkAlbedo) continue;
      if (AtDepthEdge(scan, depth, x, y, z, config.edgeJump)) continue;
      const float far = z / config.rawMaxRange;
      // With a dropout of 0.02, a bright surface seen head-on at half the maximum range is lost
      // with a chance of 0.02 * 2 = 0.04. Darkness and obliqueness add up to 0.5 each as they near
      // their lower limits. The last argument of the draws (1, 2, 3) keeps hole, noise and jitter
      // apart.
      const float holeChance =
          config.rawDropout * (1.0f + 2.0f * far) +
          0.5f * (1.0f - Ramp(lum, config.darkAlbedo, config.dimAlbedo)) +
          0.5f * (1.0f - Ramp(facing, config.grazingCosine, config.obliqueCosine));
      if (Uniform(Hash32(seed, std::uint32_t(i), 1u)) < holeChance) continue;
      const float sigma = config.rawNoiseBase + config.rawNoisePerSquareMetre * z * z;
      // Without noise (a profile that adds its own), the draw would only add zero.
      const float measured = sigma != 0.0f ? z + sigma * Gaussian(seed, std::uint32_t(i), 2u) : z;
      // Noise can push a near reading to zero or below; ToMillimetres would turn that into a false
      // 1 mm.
      if (measured <= 0.0f) continue;
      out.depth.millimetres[i] = ToMillimetres(measured);
      // Confidence falls with distance, obliqueness and darkness, and jitters a little.
      const float q = (0.25f + 0.75f * std::pow(1.0f - far, 0.7f)) *
                      (0.3f + 0.7f * Ramp(facing, config.grazingCosine, 1.0f)) *
                      (0.3f + 0.7f * Ramp(lum, config.darkAlbedo, 0.3f));
      const float jitter = 12.0f * (Uniform(Hash32(seed, std::uint32_t(i), 3u)) - 0.5f);
      // The lowest factors multiply to 0.25 * 0.3 * 0.3 = 0.0225, about 6 of 255, and the jitter
      // can take away as much. The clamp to 1 keeps such a pixel distinct from one without a
      // value.
      out.confidence.values[i] = std::uint8_t(std::clamp(std::lround(q * 255.0f + jitter), 1L, 255L));
    }
  }
}

RawDepthImages RawDepth(const DepthScan& scan, const SensorConfig& config, std::uint32_t rawIndex,
                        std::int64_t timestampNs, RowPool& pool) {
  if (!config.profile.IsIdeal()) return PhoneRawDepth(scan, config, rawIndex, timestampNs, pool);
  RawDepthImages out = EmptyRawDepth(scan, timestampNs);
  pool.ParallelFor(scan.height, [&](int y0, int y1) {
    RawDepthRows(scan, scan.depth.data(), config, rawIndex, y0, y1, out);
  });
  return out;
}

}  // namespace kelvaron::vimbra
