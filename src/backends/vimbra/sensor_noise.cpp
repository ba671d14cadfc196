#include "backends/vimbra/sensor_noise.hpp"

#include <cmath>
#include <cstdint>

namespace kelvaron::vimbra {

namespace {
// A whole-numbered float past an int's range as a 32-bit lattice index, wrapping as the
// conversion does within it.
std::uint32_t WrappedLattice(float whole) {
  return std::uint32_t(std::int64_t(std::fmod(double(whole), 4294967296.0)));
}

// A finite coordinate's lattice cell and its place in it, the same as floor() and a wrapped
// index give but from one conversion: every pixel of a noisy surface splits nine of these.
struct LatticeSplit {
  std::uint32_t cell;
  float offset;  // 0..1
};

// Past an int's range every float is whole, and the index wraps.
[[gnu::noinline]] LatticeSplit SplitFarOut(float v) {
  const float floor = std::floor(v);
  return {WrappedLattice(floor), v - floor};
}

// Inlined: three to a sample, and a call costs as much as the split.
[[gnu::always_inline]] inline LatticeSplit Split(float v) {
  // Within an int's range the truncation is exact and so is its float, which is whole below
  // 2^24 and v itself above; only the rounding towards zero of negative v needs mending.
  if (std::abs(v) >= 2147483648.0f) return SplitFarOut(v);
  const std::int32_t truncated = std::int32_t(v);
  const bool down = float(truncated) > v;
  const float floor = float(truncated) - (down ? 1.0f : 0.0f);
  return {std::uint32_t(truncated - (down ? 1 : 0)), v - floor};
}

// One lattice cell's eight corner values, as the four edges along x that the first step of the
// interpolation runs on (the value at x and the step to x + 1), and which cell they are of.
struct LatticeCell {
  std::uint32_t x = 0, y = 0, z = 0;
  bool filled = false;
  float base[4] = {};
  float step[4] = {};
};

// Neighbouring pixels mostly sample the same cell of each octave (a cell of the finest one spans
// some twenty pixels of a wall), so each thread keeps the last cell of each octave and hashes its
// corners again only once a sample leaves it. A pure memo: the corners are the cell's own, so
// which thread saw which cell before never shows in a value.
enum Octave { kFirst, kSecond, kThird, kAlone, kOctaves };
thread_local LatticeCell tLastCell[kOctaves];

const LatticeCell& Corners(std::uint32_t x, std::uint32_t y, std::uint32_t z, LatticeCell& cell) {
  if (cell.filled && cell.x == x && cell.y == y && cell.z == z) return cell;
  // The eight corners' keys, (x + dx) * 73856093 ^ (y + dy) * 19349663 ^ (z + dz) * 83492791 in
  // wrapping arithmetic, hashed side by side.
  const std::uint32_t x0 = x * 73856093u, x1 = x0 + 73856093u;
  const std::uint32_t y0 = y * 19349663u, y1 = y0 + 19349663u;
  const std::uint32_t z0 = z * 83492791u, z1 = z0 + 83492791u;
  const std::uint32_t keys[8] = {x0 ^ y0 ^ z0, x1 ^ y0 ^ z0, x0 ^ y1 ^ z0, x1 ^ y1 ^ z0,
                                 x0 ^ y0 ^ z1, x1 ^ y0 ^ z1, x0 ^ y1 ^ z1, x1 ^ y1 ^ z1};
  float v[8];
  for (int i = 0; i < 8; ++i) v[i] = Uniform(Hash32(keys[i]));
  for (int e = 0; e < 4; ++e) {
    cell.base[e] = v[2 * e];
    cell.step[e] = v[2 * e + 1] - v[2 * e];
  }
  cell.x = x;
  cell.y = y;
  cell.z = z;
  cell.filled = true;
  return cell;
}

float ValueNoise(const Vec3& p, LatticeCell& last) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0.5f;
  const LatticeSplit sx = Split(p.x), sy = Split(p.y), sz = Split(p.z);
  const Vec3 t(sx.offset, sy.offset, sz.offset);
  const Vec3 s = t * t * (3.0f - 2.0f * t);
  const LatticeCell& cell = Corners(sx.cell, sy.cell, sz.cell, last);
  // a + (b - a) * u throughout, the x step four edges at once.
  float x[4];
  for (int e = 0; e < 4; ++e) x[e] = cell.base[e] + cell.step[e] * s.x;
  auto lerp = [](float a, float b, float u) { return a + (b - a) * u; };
  return lerp(lerp(x[0], x[1], s.y), lerp(x[2], x[3], s.y), s.z);
}
}  // namespace

float ValueNoise(const Vec3& p) {
  return ValueNoise(p, tLastCell[kAlone]);
}

float FractalNoise(const Vec3& p) {
  LatticeCell* last = tLastCell;
  return (ValueNoise(p, last[kFirst]) * 4.0f + ValueNoise(p * 2.03f + 17.0f, last[kSecond]) * 2.0f +
          ValueNoise(p * 4.11f + 41.0f, last[kThird])) /
         7.0f;
}

}  // namespace kelvaron::vimbra
