/*
 * Produces the camera's RGBA and YUV images for one frame, either by casting a ray per pixel or
 * from pixels made elsewhere. Both ways start from EmptyCameraImages, which fixes sizes and
 * strides, fill the RGBA part, and end in EncodeYuv, which reads the finished RGBA. Rows are
 * shared out over the pool, and each band writes only its own rows, so the workers need no locks.
 */
#include "backends/vimbra/camera_image_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "backends/vimbra/sensor_noise.hpp"
#include "backends/vimbra/surface_shading.hpp"
#include "backends/vimbra/view_geometry.hpp"

namespace kelvaron::vimbra {
namespace {

// Rounds up to a multiple of the alignment: 642 at 64 gives 705 / 64 = 11, so 704. An alignment of
// 0 or 1 means no padding, and returning early avoids dividing by zero.
int AlignUp(int bytes, int alignment) {
  if (alignment <= 1) return bytes;
  return (bytes + alignment - 1) / alignment * alignment;
}

std::uint8_t ToByte(float v) {
  // Adding a half before truncating rounds to nearest; clamping first keeps the top at 255.5,
  // which still truncates to 255.
  return std::uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// Linear radiance to an 8-bit display value (gamma 2.2), through a table: a power per channel
// and pixel would cost as much as the ray.
class GammaTable {
 public:
  static constexpr int kSize = 4096;
  // Fills kSize + 1 entries, so that Encode can read the entry after the last interval's start.
  GammaTable() {
    for (int i = 0; i <= kSize; ++i)
      _table[std::size_t(i)] = 255.0f * std::pow(float(i) / kSize, 1.0f / 2.2f);
  }
  float Encode(float linear) const {
    const float x = (linear > 0.0f ? std::min(linear, 1.0f) : 0.0f) * kSize;  // NaN reads as 0
    // Full white gives x = 4096, held to interval 4095 with t = 1, which reads exactly the last
    // entry, 255. The result stays a float so that noise can be added before rounding.
    const int i = std::min(int(x), kSize - 1);
    const float t = x - float(i);
    return _table[std::size_t(i)] + (_table[std::size_t(i) + 1] - _table[std::size_t(i)]) * t;
  }

 private:
  float _table[kSize + 1];
};

// What the pixel whose camera-space ray is `ray` (world direction `dir`, unit) sees of `hit`.
Vec3 Radiance(const World& world, const TextureSpace& space, const Vec3& ray, const Vec3& dir,
              const RayHit& hit) {
  if (!hit.hit) return world.background;
  // The absolute value treats both sides of a surface alike. The floor of 0.1 stops the footprint
  // from growing without bound at grazing angles: it is at most ten times the head-on value.
  const float facing = std::max(std::abs(glm::dot(hit.normal, dir)), 0.1f);
  const float footprint =
      hit.distance * glm::length(ray) / (space.Texture().FocalLength.x * facing);
  const SurfaceMaterial& material =
      world.materials[std::size_t(world.surfaces[std::size_t(hit.surface)].material)];
  const Vec3 albedo = SurfaceAlbedo(material, hit, footprint);
  return ShadeSurface(world, material, hit, albedo, -dir);
}

}  // namespace

namespace {

// An image set of the camera's size: RGBA opaque white, YUV with the runtime's strides, grey.
CameraImages EmptyCameraImages(int w, int h, const SensorConfig& config, std::int64_t timestampNs) {
  CameraImages out;
  RgbaImage& rgba = out.rgba;
  rgba.width = w;
  rgba.height = h;
  rgba.timestampNs = timestampNs;
  // White also sets every alpha byte to 255, and the ray-cast path writes only the three colour
  // channels over it.
  rgba.rgba.assign(std::size_t(w) * std::size_t(h) * 4, 255);

  YuvImage& yuv = out.yuv;
  yuv.width = w;
  yuv.height = h;
  yuv.timestampNs = timestampNs;
  yuv.yRowStride = AlignUp(w, config.rowAlignment);
  // Each chroma pair covers two pixels and takes two bytes, so an odd width drops its last column:
  // 641 gives 640 bytes before alignment.
  yuv.uvRowStride = AlignUp(w / 2 * 2, config.rowAlignment);
  yuv.chromaOffset = std::size_t(yuv.yRowStride) * std::size_t(h);
  // 128 is neutral chroma and mid-grey luma, and is what padding bytes keep. One chroma row more
  // than h / 2 is reserved; EncodeYuv leaves it at 128.
  yuv.buffer.assign(yuv.chromaOffset + std::size_t(yuv.uvRowStride) * std::size_t(h / 2 + 1), 128);
  return out;
}

// The YUV image from the finished RGBA rows: luma per pixel, chroma per 2 x 2 block.
void EncodeYuv(CameraImages& out, RowPool& pool) {
  const RgbaImage& rgba = out.rgba;
  YuvImage& yuv = out.yuv;
  const int w = rgba.width, h = rgba.height;
  pool.ParallelFor(h, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* row = rgba.rgba.data() + std::size_t(y) * std::size_t(w) * 4;
      std::uint8_t* luma = yuv.Y() + std::size_t(y) * std::size_t(yuv.yRowStride);
      // The weights add up to 1, so white stays 255 and pure red gives 76. Bytes past w are row
      // padding and are not written.
      for (int x = 0; x < w; ++x)
        luma[x] = ToByte(0.299f * row[x * 4] + 0.587f * row[x * 4 + 1] + 0.114f * row[x * 4 + 2]);
    }
  });
  pool.ParallelFor(h / 2, [&](int r0, int r1) {
    for (int r = r0; r < r1; ++r) {
      std::uint8_t* vu = yuv.Vu() + std::size_t(r) * std::size_t(yuv.uvRowStride);
      for (int c = 0; c < w / 2; ++c) {
        float sum[3] = {0, 0, 0};
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            const std::uint8_t* p =
                rgba.rgba.data() +
                (std::size_t(r * 2 + dy) * std::size_t(w) + std::size_t(c * 2 + dx)) * 4;
            // A quarter of each of the four pixels adds up to the block's average.
            for (int k = 0; k < 3; ++k) sum[k] += float(p[k]) * 0.25f;
          }
        }
        const float u = -0.168736f * sum[0] - 0.331264f * sum[1] + 0.5f * sum[2] + 128.0f;
        const float v = 0.5f * sum[0] - 0.418688f * sum[1] - 0.081312f * sum[2] + 128.0f;
        // V comes before U in each pair. Pure red gives v = 255.5, clamped to 255, and u = 84.97,
        // rounded to 85.
        vu[c * 2] = ToByte(v);
        vu[c * 2 + 1] = ToByte(u);
      }
    }
  });
}

}  // namespace

CameraImages RenderCameraImages(const WorldTracer& tracer, const Pose& sensorPose,
                                const TextureSpace& space, const SensorConfig& config,
                                std::uint32_t noiseSeed, std::int64_t timestampNs, RowPool& pool) {
  const int w = space.Texture().ImageDimensions.x, h = space.Texture().ImageDimensions.y;
  CameraImages out = EmptyCameraImages(w, h, config, timestampNs);
  RgbaImage& rgba = out.rgba;
  const GammaTable encoder;
  const World& world = tracer.GetWorld();
  pool.ParallelFor(h, [&](int y0, int y1) {
    // Declared inside the band's function so that each band has its own packet; sharing them would
    // mix up the workers' rays.
    Vec3 rays[WorldTracer::kPacket], dirs[WorldTracer::kPacket];
    RayHit hits[WorldTracer::kPacket];
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* row = rgba.rgba.data() + std::size_t(y) * std::size_t(w) * 4;
      for (int x = 0; x < w; ++x) {
        // Neighbouring pixels' rays are traced together, as one packet.
        const int slot = x % WorldTracer::kPacket;
        if (slot == 0) {
          // The packet at the end of a row may be shorter. If kPacket were 8 and w 100, x = 96
          // would cast only 4 rays.
          const int n = std::min(WorldTracer::kPacket, w - x);
          for (int i = 0; i < n; ++i) {
            // The ray keeps its length, which Radiance uses for the footprint; the cast takes the
            // unit world direction.
            rays[i] = space.CameraPixelRay(x + i, y);
            dirs[i] = glm::normalize(sensorPose.rotation * rays[i]);
          }
          tracer.Cast(sensorPose.position, dirs, n, hits);
        }
        // Exposure scales linear light, so it has to come before the gamma encoding.
        const Vec3 c =
            Radiance(world, space, rays[slot], dirs[slot], hits[slot]) * config.exposure;
        const std::uint32_t pixel = std::uint32_t(y * w + x);
        for (int k = 0; k < 3; ++k) {
          // Noise is added to the encoded value, in 8-bit steps. It is hashed from seed, pixel and
          // channel alone, so it does not depend on how the rows are split among workers.
          const float v = encoder.Encode(c[k]) +
                          config.imageNoise * QuickGaussian(Hash32(noiseSeed, pixel, std::uint32_t(k)));
          row[x * 4 + k] = ToByte(v);
        }
      }
    }
  });
  EncodeYuv(out, pool);
  return out;
}

CameraImages CameraImagesFromRgba(std::vector<std::uint8_t> rgba, int width, int height,
                                  const SensorConfig& config, std::int64_t timestampNs,
                                  RowPool& pool) {
  CameraImages out = EmptyCameraImages(width, height, config, timestampNs);
  // Replaces the white filler. The buffer must hold width * height * 4 bytes, since EncodeYuv
  // indexes it by those sizes without checking.
  out.rgba.rgba = std::move(rgba);
  EncodeYuv(out, pool);
  return out;
}

}  // namespace kelvaron::vimbra
