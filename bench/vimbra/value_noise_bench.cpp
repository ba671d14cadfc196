// Cost of the surfaces' fractal value noise per sample, beside the plain evaluation it matches
// bit for bit (plain:1, a floor and a hash per corner): along a wall as a camera row samples it
// (a step of about a hundredth of a cell), and at scattered points, where no two samples share
// a cell.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "backends/vimbra/plain_value_noise.hpp"
#include "backends/vimbra/sensor_noise.hpp"

namespace kelvaron::vimbra {
namespace {

std::vector<Vec3> Samples(bool scattered) {
  std::vector<Vec3> points;
  std::mt19937 rng(27);
  std::uniform_real_distribution<float> place(-40.0f, 40.0f);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      points.push_back(scattered ? Vec3(place(rng), place(rng), place(rng))
                                 : Vec3(-4.0f + 0.012f * float(x), 0.3f + 0.012f * float(y),
                                        2.5f + 0.001f * float(x)));
  return points;
}

void BM_FractalNoise(benchmark::State& state) {
  const std::vector<Vec3> points = Samples(state.range(0) != 0);
  const bool plain = state.range(1) != 0;
  for (auto _ : state) {
    float sum = 0.0f;
    for (const Vec3& p : points) sum += plain ? PlainFractalNoise(p) : FractalNoise(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(points.size()));
}
BENCHMARK(BM_FractalNoise)
    ->ArgNames({"scattered", "plain"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0});

}  // namespace
}  // namespace kelvaron::vimbra
