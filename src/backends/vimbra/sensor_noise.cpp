#include "backends/vimbra/sensor_noise.hpp"

namespace kelvaron::vimbra {

float ValueNoise(const Vec3& p) {
  const Vec3 f = glm::floor(p);
  const Vec3 t = p - f;
  const Vec3 s = t * t * (3.0f - 2.0f * t);
  const int x = int(f.x), y = int(f.y), z = int(f.z);
  auto corner = [&](int dx, int dy, int dz) {
    const std::uint32_t key = std::uint32_t(x + dx) * 73856093u ^
                              std::uint32_t(y + dy) * 19349663u ^ std::uint32_t(z + dz) * 83492791u;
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
