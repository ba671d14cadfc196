#pragma once
// Deterministic randomness for the simulated sensors: the same seed, image and pixel always give
// the same noise, so frames can be generated in any order, on any thread, and tests repeat.
#include <cmath>
#include <cstdint>

#include "core/math.hpp"

namespace kelvaron::vimbra {

inline std::uint32_t Hash32(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

inline std::uint32_t Hash32(std::uint32_t a, std::uint32_t b, std::uint32_t c = 0) {
  return Hash32(a ^ Hash32(b ^ Hash32(c + 0x9e3779b9U)));
}

// Uniform in [0, 1).
inline float Uniform(std::uint32_t h) {
  return float(h >> 8) * (1.0f / 16777216.0f);
}

// Standard normal, from two hashes (Box-Muller).
inline float Gaussian(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const float u1 = std::max(Uniform(Hash32(a, b, c * 2u)), 1e-7f);
  const float u2 = Uniform(Hash32(a, b, c * 2u + 1u));
  return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.28318530718f * u2);
}

// Roughly normal (mean 0, deviation 1, within +-3.5), from the four bytes of one hash: cheap
// enough for per-pixel image noise.
inline float QuickGaussian(std::uint32_t h) {
  const float sum =
      float(h & 0xff) + float((h >> 8) & 0xff) + float((h >> 16) & 0xff) + float(h >> 24);
  return (sum - 510.0f) * (1.0f / 147.2f);
}

// Smooth value noise in 0..1 over 3D space (unit lattice). Cheapest when a thread's successive
// samples lie close together, as a row of pixels does: a cell's corners are hashed once while the
// samples stay in it.
float ValueNoise(const Vec3& p);
// Fractal sum of value noise, three octaves, in 0..1.
float FractalNoise(const Vec3& p);

}  // namespace kelvaron::vimbra
