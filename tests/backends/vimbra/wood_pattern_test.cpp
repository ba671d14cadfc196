// The wood pattern works out its grain only where rings show at the pixel's footprint; everywhere
// else, and at the extremes of scale, place and warp, it must give the albedo of the full
// evaluation bit for bit (written out here as the pattern defines it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "backends/vimbra/sensor_noise.hpp"
#include "backends/vimbra/surface_shading.hpp"

namespace kelvaron::vimbra {
namespace {

// Floor, not truncation, so negative places count upwards too: -0.25 gives 0.75. An infinite v
// gives NaN.
float Fract(float v) { return v - std::floor(v); }

float Detail(float period, float footprint) {
  // Full detail up to a quarter period per footprint, none from half a period on. With a ring
  // period of 0.0216, a footprint of 0.004 gives 1 and 0.02 gives 0. A negative period gives 1 for
  // any footprint here.
  return std::clamp(2.0f - 4.0f * footprint / period, 0.0f, 1.0f);
}

// Converting an out-of-range double to an integer is undefined, so huge cells are first reduced
// modulo 2^32, and NaN or infinity becomes cell 0.
std::uint32_t CellId(double cell) {
  if (std::abs(cell) < 9.0e15) return std::uint32_t(std::int64_t(cell));
  if (!std::isfinite(cell)) return 0;
  return std::uint32_t(std::int64_t(std::fmod(cell, 4294967296.0)));
}

// Every step of the pattern, the grain always included.
Vec3 FullWoodAlbedo(const SurfaceMaterial& m, const Vec3& l, float footprint) {
  // The order of operations and the mix of float and double matter here: regrouping a product can
  // change the last bit, which the test's memcmp would report.
  const float p = m.scale;
  // Divided as double, so a tiny scale still gives a finite cell where the float division in Fract
  // below overflows.
  const std::uint32_t id = CellId(std::floor(double(l.z) / p));
  const Vec2 axis(Uniform(Hash32(id, 7u)) * 0.3f, Uniform(Hash32(id, 8u)) * 0.3f - 0.15f);
  const float warp = FractalNoise(Vec3(l.x * 0.5f, l.y, l.z) / p * 2.0f) * 2.0f * m.amount;
  const float ringPeriod = p * 0.12f;
  const float r = glm::length(Vec2(l.y, Fract(l.z / p) * p) - axis);
  const float grain = 0.5f + 0.5f * std::sin((r / ringPeriod + warp) * 6.2831853f);
  // Zero detail gives exactly 0.5 only while the grain is finite. An infinite or NaN amount makes
  // it NaN, and NaN times zero stays NaN, so even hidden grain can decide the result.
  const float fine = 0.5f + (grain - 0.5f) * Detail(ringPeriod, footprint);
  const float tone = Uniform(Hash32(id, 9u)) * 0.3f;
  const float seam = Fract(l.z / p) < 0.015f ? Detail(p, footprint) : 0.0f;
  float mix = std::clamp(fine * 0.7f + tone + seam, 0.0f, 1.0f);
  // std::clamp passes NaN through, so a broken grain ends here as an even mix, without tone or
  // seam.
  if (!std::isfinite(mix)) mix = 0.5f;
  Vec3 albedo = m.color + (m.color2 - m.color) * mix;
  if (!std::isfinite(albedo.x) || !std::isfinite(albedo.y) || !std::isfinite(albedo.z))
    albedo = m.color;
  return glm::clamp(albedo, Vec3(0.0f), Vec3(1.0f));
}

TEST(WoodPattern, SkippingUnseenGrainChangesNoBit) {
  const float scales[] = {1e-38f, 1e-4f, 0.12f, 0.18f, 3e38f, -0.18f, -1e-38f};
  const float amounts[] = {0.0f, 0.6f, -2.0f, 1e37f, INFINITY, NAN};
  const float footprints[] = {0.0f, 1e-3f, 0.004f, 0.02f, 0.5f, 1e30f};
  const Vec3 places[] = {Vec3(0.3f, 0.01f, 0.27f),   Vec3(-1.7f, 0.0f, 2.9f),
                         Vec3(1e10f, 0.5f, -1e10f),  Vec3(0.2f, 1e19f, 0.4f),
                         Vec3(0.2f, -3e38f, 0.4f),   Vec3(0.2f, 0.1f, 3e38f)};
  // Sorted by the ring detail at each of the 24192 combinations, so that the test cannot pass with
  // only one kind of case covered.
  int grainShown = 0, grainHidden = 0;
  for (float scale : scales)
    for (float amount : amounts)
      for (float footprint : footprints)
        for (const Vec3& place : places)
          for (int step = 0; step < 16; ++step) {
            SurfaceMaterial m;
            m.pattern = SurfacePattern::Wood;
            m.color = Vec3(0.62f, 0.45f, 0.30f);
            m.color2 = Vec3(0.40f, 0.27f, 0.16f);
            m.scale = scale;
            m.amount = amount;
            RayHit hit;
            hit.hit = true;
            // Along a plank and across plank seams.
            hit.localPoint = place + Vec3(0.013f, 0.004f, 0.011f) * float(step);
            hit.point = hit.localPoint;
            hit.normal = Vec3(0, 1, 0);
            const Vec3 got = SurfaceAlbedo(m, hit, footprint);
            const Vec3 want = FullWoodAlbedo(m, hit.localPoint, footprint);
            // Compares bytes, since == would take 0.0 and -0.0 for equal.
            ASSERT_EQ(std::memcmp(&got, &want, sizeof(Vec3)), 0)
                << "scale " << scale << " amount " << amount << " footprint " << footprint
                << " at " << hit.localPoint.x << "," << hit.localPoint.y << "," << hit.localPoint.z
                << ": " << got.x << " against " << want.x;
            (Detail(scale * 0.12f, footprint) != 0.0f ? grainShown : grainHidden) += 1;
          }
  // Both paths ran.
  EXPECT_GT(grainShown, 100);
  EXPECT_GT(grainHidden, 100);
}

}  // namespace
}  // namespace kelvaron::vimbra
