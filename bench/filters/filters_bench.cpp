// The filters' cost per sample.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/math_ops.hpp"
#include "filters/position_filter.hpp"
#include "filters/quaternion_filter.hpp"

namespace kelvaron {
namespace {

void BM_PositionFilterSample(benchmark::State& state) {
  PositionFilter filter;
  double t = 0;
  // The filter reads this simulated clock, which moves 1/60 s per sample, so its time steps do not
  // depend on how fast the loop runs.
  filter.SetClock([&t] { return t; });
  float i = 0;
  for (auto _ : state) {
    t += 1.0 / 60.0;
    i += 1.0f;
    benchmark::DoNotOptimize(filter.Filter(Vec3(std::sin(i * 0.01f), 1.0f, 2.0f + i * 1e-4f)));
  }
}
BENCHMARK(BM_PositionFilterSample);

void BM_QuaternionFilterSample(benchmark::State& state) {
  QuaternionFilter filter;
  double t = 0;
  filter.SetClock([&t] { return t; });
  float i = 0;
  for (auto _ : state) {
    t += 1.0 / 60.0;
    i += 1.0f;
    // The input keeps turning by 0.3 a sample, 18 per simulated second, so the filter is never fed
    // a constant rotation.
    benchmark::DoNotOptimize(filter.Filter(math::Euler(0.0f, i * 0.3f, 0.0f)));
  }
}
BENCHMARK(BM_QuaternionFilterSample);

}  // namespace
}  // namespace kelvaron
