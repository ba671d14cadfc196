#pragma once
// Value noise evaluated the plain way, a floor, a wrapped lattice index and a hash per corner of
// every sample: the reference the sensors' evaluation must match bit for bit, and its cost's
// baseline.
#include <cmath>
#include <cstdint>

#include "backends/vimbra/sensor_noise.hpp"

namespace kelvaron::vimbra {

inline std::uint32_t PlainLattice(float whole) {
  if (std::abs(whole) < 2147483648.0f) return std::uint32_t(std::int32_t(whole));
  return std::uint32_t(std::int64_t(std::fmod(double(whole), 4294967296.0)));
}

inline float PlainValueNoise(const Vec3& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0.5f;
  const Vec3 f = glm::floor(p);
  const Vec3 t = p - f;
  const Vec3 s = t * t * (3.0f - 2.0f * t);
  const std::uint32_t x0 = PlainLattice(f.x) * 73856093u, x1 = x0 + 73856093u;
  const std::uint32_t y0 = PlainLattice(f.y) * 19349663u, y1 = y0 + 19349663u;
  const std::uint32_t z0 = PlainLattice(f.z) * 83492791u, z1 = z0 + 83492791u;
  const std::uint32_t keys[8] = {x0 ^ y0 ^ z0, x1 ^ y0 ^ z0, x0 ^ y1 ^ z0, x1 ^ y1 ^ z0,
                                 x0 ^ y0 ^ z1, x1 ^ y0 ^ z1, x0 ^ y1 ^ z1, x1 ^ y1 ^ z1};
  float v[8];
  for (int i = 0; i < 8; ++i) v[i] = Uniform(Hash32(keys[i]));
  auto lerp = [](float a, float b, float u) { return a + (b - a) * u; };
  const float x00 = lerp(v[0], v[1], s.x);
  const float x10 = lerp(v[2], v[3], s.x);
  const float x01 = lerp(v[4], v[5], s.x);
  const float x11 = lerp(v[6], v[7], s.x);
  return lerp(lerp(x00, x10, s.y), lerp(x01, x11, s.y), s.z);
}

inline float PlainFractalNoise(const Vec3& p) {
  return (PlainValueNoise(p) * 4.0f + PlainValueNoise(p * 2.03f + 17.0f) * 2.0f +
          PlainValueNoise(p * 4.11f + 41.0f)) /
         7.0f;
}

}  // namespace kelvaron::vimbra
