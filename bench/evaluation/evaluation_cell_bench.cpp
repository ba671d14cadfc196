// Costs of evaluation cells: one judge over 30 frames of the room's camera path under the phone
// profile (the runtime's start-up included), for a judge of each family, and the grid of every
// judged demo in one process, which child processes split across the cores.
#include <benchmark/benchmark.h>

#include "evaluation/evaluation_grid.hpp"

namespace kelvaron::evaluation {
namespace {

void BM_Cell(benchmark::State& state, const char* demo) {
  for (auto _ : state) {
    auto r = RunCell({"room", "phone", 1, demo, 30});
    if (!r) state.SkipWithError(r.Error().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK_CAPTURE(BM_Cell, depth_map, "depth_map")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cell, collider, "collider")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cell, laser, "laser")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cell, snow, "snow")->Unit(benchmark::kMillisecond);

// Every judged demo, one after another here: the serial cost that --jobs divides.
void BM_GridInOneProcess(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunGrid(EvaluationGrid{}, {}));
}
BENCHMARK(BM_GridInOneProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kelvaron::evaluation
