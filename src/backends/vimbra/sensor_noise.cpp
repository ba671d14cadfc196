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
  const std::uint32_t x = Lattice(f.x), y = Lattice(f.y), z = Lattice(f.z);
  auto corner = [&](std::uint32_t dx, std::uint32_t dy, std::uint32_t dz) {
    const std::uint32_t key =
        (x + dx) * 73856093u ^ (y + dy) * 19349663u ^ (z + dz) * 83492791u;
    return Uniform(Hash32(key));
  };
  auto lerp = [](float a, float b, float u) { return a + (b - a) * u; };
  const float x00 = lerp(corner(0, 0, 0), corner(1, 0, 0), s.x);
  const float x10 = lerp(corner(0, 1, 0), corner(1, 1, 0), s.x);
  const float x01 = lerp(corner(0, 0, 1), corner(1, 0, 1), s.x);
  const float x11 = lerp(corner(0, 1, 1), corner(1, 1, 1), s.x);
  return lerp(lerp(x00, x10, s.y), lerp(x01, x11, s.y), s.z);
}

float FractalNoise(const Vec3& p) {
  return (ValueNoise(p) * 4.0f + ValueNoise(p * 2.03f + 17.0f) * 2.0f +
          ValueNoise(p * 4.11f + 41.0f)) /
         7.0f;
}

}  // namespace kelvaron::vimbra
