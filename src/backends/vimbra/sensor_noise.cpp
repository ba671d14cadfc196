#include "backends/vimbra/sensor_noise.hpp"

#include <cmath>
#include <cstdint>

namespace kelvaron::vimbra {

namespace {
// A whole-numbered float as a 32-bit lattice index, wrapping: no overflow however far out.
std::uint32_t Lattice(float whole) {
  // Within an int's range the conversion is exact and gives the same index as the wrap below,
  // at a fraction of its cost (every pixel of a noisy surface takes 24 of these).
  if (std::abs(whole) < 2147483648.0f) return std::uint32_t(std::int32_t(whole));
  return std::uint32_t(std::int64_t(std::fmod(double(whole), 4294967296.0)));
}
}  // namespace

float ValueNoise(const Vec3& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0.5f;
  const Vec3 f = glm::floor(p);
  const Vec3 t = p - f;
  const Vec3 s = t * t * (3.0f - 2.0f * t);
  // The eight corners' keys, (x + dx) * 73856093 ^ (y + dy) * 19349663 ^ (z + dz) * 83492791 in
  // wrapping arithmetic, hashed side by side.
  const std::uint32_t x0 = Lattice(f.x) * 73856093u, x1 = x0 + 73856093u;
  const std::uint32_t y0 = Lattice(f.y) * 19349663u, y1 = y0 + 19349663u;
  const std::uint32_t z0 = Lattice(f.z) * 83492791u, z1 = z0 + 83492791u;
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

float FractalNoise(const Vec3& p) {
  return (ValueNoise(p) * 4.0f + ValueNoise(p * 2.03f + 17.0f) * 2.0f +
          ValueNoise(p * 4.11f + 41.0f)) /
         7.0f;
}

}  // namespace kelvaron::vimbra
