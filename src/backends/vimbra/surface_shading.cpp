#include "backends/vimbra/surface_shading.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "backends/vimbra/sensor_noise.hpp"
#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

float Fract(float v) {
  return v - std::floor(v);
}

// Whether cell number `cell` (a whole number of any size, or not finite) is odd, without the
// overflow of converting it to an int.
bool Odd(double cell) {
  if (std::abs(cell) < 9.0e15) return (std::int64_t(cell) & 1) != 0;  // exact, and cheaper
  return std::isfinite(cell) && std::fmod(cell, 2.0) != 0.0;
}

// A 32-bit id for a cell number of any size.
std::uint32_t CellId(double cell) {
  if (std::abs(cell) < 9.0e15) return std::uint32_t(std::int64_t(cell));  // the same wrap, exact
  if (!std::isfinite(cell)) return 0;
  const double wrapped = std::fmod(cell, 4294967296.0);
  return std::uint32_t(std::int64_t(wrapped));
}

// How much of a pattern of period `period` survives at this footprint: 1 while a period spans
// four pixels or more, 0 once it spans two or fewer.
float Detail(float period, float footprint) {
  return std::clamp(2.0f - 4.0f * footprint / period, 0.0f, 1.0f);
}

// Whether the wood grain's sine gets a finite argument, so that the grain is finite: the ring
// radius is at most |y| + |across| + 0.35 (the axis lies within 0.35 of the plank's origin), its
// squares must not overflow, and the warp adds at most 2 |amount| rings.
bool GrainIsFinite(float y, float across, float ringPeriod, float amount) {
  const double reach = std::abs(double(y)) + std::abs(double(across)) + 0.35;
  return reach < 1e18 &&
         reach / std::abs(double(ringPeriod)) + 2.0 * std::abs(double(amount)) < 1e37;
}

Vec3 Mix(const Vec3& a, const Vec3& b, float t) {
  return a + (b - a) * t;
}

float PatternMix(const SurfaceMaterial& m, const RayHit& hit, float footprint) {
  const float p = m.scale;
  switch (m.pattern) {
    case SurfacePattern::Solid:
      return 0.0f;
    case SurfacePattern::Checker: {
      const double cell =
          std::floor(double(hit.surfaceUv.x) / p) + std::floor(double(hit.surfaceUv.y) / p);
      const float sharp = Odd(cell) ? 1.0f : 0.0f;
      return 0.5f + (sharp - 0.5f) * Detail(p, footprint);
    }
    case SurfacePattern::Stripes: {
      const float f = Fract(hit.surfaceUv.x / p);
      const float sharp = f < 0.5f ? 0.0f : 1.0f;
      return 0.5f + (sharp - 0.5f) * Detail(p, footprint);
    }
    case SurfacePattern::Noise: {
      const float n = FractalNoise(hit.localPoint / p);
      return std::clamp(0.5f + (n - 0.5f) * 2.0f * m.amount, 0.0f, 1.0f);
    }
    case SurfacePattern::Wood: {
      // Planks `scale` wide across local z, each cut from its own part of the log: grain rings
      // around an axis along x, bent by noise; a dark seam between planks.
      const Vec3 l = hit.localPoint;
      const std::uint32_t id = CellId(std::floor(double(l.z) / p));
      const float ringPeriod = p * 0.12f;
      const float across = Fract(l.z / p) * p;
      const float ringDetail = Detail(ringPeriod, footprint);
      // Rings finer than a pixel show as their average, 0.5, whatever the grain: the plank's
      // axis, the noise and the sine are only worked out where rings show, or where the grain
      // might not be finite (a NaN must come out as it always has).
      float fine = 0.5f;
      if (ringDetail != 0.0f || !GrainIsFinite(l.y, across, ringPeriod, m.amount)) {
        const Vec2 axis(Uniform(Hash32(id, 7u)) * 0.3f, Uniform(Hash32(id, 8u)) * 0.3f - 0.15f);
        const float warp = FractalNoise(Vec3(l.x * 0.5f, l.y, l.z) / p * 2.0f) * 2.0f * m.amount;
        const float r = glm::length(Vec2(l.y, across) - axis);
        const float grain = 0.5f + 0.5f * std::sin((r / ringPeriod + warp) * 6.2831853f);
        fine = 0.5f + (grain - 0.5f) * ringDetail;
      }
      const float tone = Uniform(Hash32(id, 9u)) * 0.3f;
      const float seam = Fract(l.z / p) < 0.015f ? Detail(p, footprint) : 0.0f;
      return std::clamp(fine * 0.7f + tone + seam, 0.0f, 1.0f);
    }
  }
  return 0.0f;
}

}  // namespace

Vec3 SurfaceAlbedo(const SurfaceMaterial& m, const RayHit& hit, float footprint) {
  // Vertex colours of a scanned mesh are its colour; patterns belong to materials without them.
  // Patterns far finer than a pixel or points far from the origin can make the pattern
  // arithmetic overflow; the surface then shows its average instead of a NaN.
  float mix = hit.hasColor ? 0.0f : PatternMix(m, hit, footprint);
  if (!std::isfinite(mix)) mix = 0.5f;
  Vec3 albedo = hit.hasColor ? hit.color : Mix(m.color, m.color2, mix);
  if (m.texture) {
    const Vec3 texel = m.texture->Sample(hit.surfaceUv / m.textureScale);
    const float texelSize = m.textureScale / float(std::max(m.texture->width, 1));
    albedo *= Mix(m.texture->mean, texel, Detail(texelSize * 4.0f, footprint));
  }
  if (!math::IsFinite(albedo)) albedo = m.color;
  return glm::clamp(albedo, Vec3(0.0f), Vec3(1.0f));
}

Vec3 ShadeSurface(const World& world, const SurfaceMaterial& m, const RayHit& hit,
                  const Vec3& albedo, const Vec3& toViewer) {
  Vec3 diffuse = world.ambient;
  Vec3 highlight(0.0f);
  for (const Light& light : world.lights) {
    Vec3 toLight;
    float strength = light.intensity;
    if (light.type == Light::Type::Directional) {
      toLight = -light.direction;
    } else {
      const Vec3 d = light.position - hit.point;
      const float dist = glm::length(d);
      if (dist < 1e-4f) continue;
      toLight = d / dist;
      const float fade = std::clamp(1.0f - (dist / light.range) * (dist / light.range), 0.0f, 1.0f);
      strength *= fade * fade / (1.0f + dist * dist);
    }
    const float lambert = glm::dot(hit.normal, toLight);
    if (lambert <= 0.0f) continue;
    diffuse += light.color * (strength * lambert);
    if (m.specular > 0.0f) {
      const Vec3 h = glm::normalize(toLight + toViewer);
      highlight += light.color * (strength * m.specular *
                                  std::pow(std::max(glm::dot(hit.normal, h), 0.0f), m.shininess));
    }
  }
  const Vec3 radiance = albedo * diffuse + highlight;
  return math::IsFinite(radiance) ? radiance : Vec3(0.0f);
}

}  // namespace kelvaron::vimbra
