// Value noise is part of what every frame's bytes hang on: a faster evaluation must give the very
// same floats as the plain one (floor, a wrapped lattice index and a hash per corner), at lattice
// edges, at -0, past an int's range, for points far out and not finite, on any thread.
#include "backends/vimbra/sensor_noise.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "plain_value_noise.hpp"

namespace kelvaron::vimbra {
namespace {

// Coordinates where a shortcut could slip: lattice edges either side of zero, -0, the last
// fractions below 2^23, whole floats near 2^31, past an int's range, the largest floats, denormals,
// not finite.
std::vector<float> AwkwardCoordinates() {
  std::vector<float> out = {
      0.0f,           -0.0f,         0.5f,        -0.5f,         1e-40f,         -1e-40f,
      8388607.5f,     -8388607.5f,   16777216.0f, 2147483520.0f, -2147483520.0f, 2147483648.0f,
      -2147483648.0f, 4294967296.0f, 1e10f,       -1e10f,        3e38f,          -3e38f};
  out.push_back(std::numeric_limits<float>::infinity());
  out.push_back(std::numeric_limits<float>::quiet_NaN());
  for (float edge : {1.0f, -1.0f, 3.0f, -7.0f, 8388608.0f, -8388608.0f}) {
    out.push_back(std::nextafter(edge, 0.0f));
    out.push_back(std::nextafter(edge, 2.0f * edge));
  }
  return out;
}

// A walk in small steps, as neighbouring pixels sample a surface, then scattered points.
std::vector<Vec3> SamplePoints() {
  std::vector<Vec3> points;
  const std::vector<float> awkward = AwkwardCoordinates();
  for (float a : awkward)
    for (float b : awkward)
      for (float c : {0.25f, -0.0f, 1e10f}) points.emplace_back(a, b, c);
  for (int i = 0; i < 4000; ++i) points.emplace_back(-3.0f + 0.0131f * i, 1.0f - 0.007f * i, 0.5f);
  std::mt19937 rng(27);
  std::uniform_real_distribution<float> near(-50.0f, 50.0f), far(-1e9f, 1e9f);
  for (int i = 0; i < 4000; ++i) points.emplace_back(near(rng), near(rng), far(rng));
  return points;
}

TEST(SensorNoise, GivesThePlainEvaluationsFloatsBitForBit) {
  for (const Vec3& p : SamplePoints()) {
    ASSERT_EQ(std::bit_cast<std::uint32_t>(ValueNoise(p)),
              std::bit_cast<std::uint32_t>(PlainValueNoise(p)))
        << p.x << " " << p.y << " " << p.z;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(FractalNoise(p)),
              std::bit_cast<std::uint32_t>(PlainFractalNoise(p)))
        << p.x << " " << p.y << " " << p.z;
  }
}

TEST(SensorNoise, ThreadsInterleavingTheirPointsGetTheSameFloats) {
  const std::vector<Vec3> points = SamplePoints();
  std::vector<float> expected;
  for (const Vec3& p : points) expected.push_back(PlainFractalNoise(p));
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread its own order, so that any state shared between threads would be stale.
      for (int round = 0; round < 3; ++round)
        for (std::size_t k = 0; k < points.size(); ++k) {
          const std::size_t i = (k * std::size_t(2 * t + 1) + std::size_t(round)) % points.size();
          if (std::bit_cast<std::uint32_t>(FractalNoise(points[i])) !=
              std::bit_cast<std::uint32_t>(expected[i]))
            ++mismatches[std::size_t(t)];
        }
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[std::size_t(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace kelvaron::vimbra
