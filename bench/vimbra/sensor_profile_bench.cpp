// Cost of a sensor profile: depth, raw depth and confidence of a frame (scan included) under
// "ideal" and "phone", at 160 x 120 and 640 x 480 depth, along the room's camera path, on every
// core and on one.
#include <benchmark/benchmark.h>

#include "backends/vimbra/sensor_profile_loader.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"

namespace kelvaron::vimbra {
namespace {

void BM_ProfileDepthFrame(benchmark::State& state) {
  VimbraRuntime::Options options;
  const int width = int(state.range(0));
  options.sensors.depthSize = {width, width * 3 / 4};
  options.sensors.rawRate = 1000.0f;  // a raw image every frame
  options.sensorProfile = state.range(1) ? "phone" : "ideal";
  options.sensors.threads = int(state.range(2));
  auto runtime = VimbraRuntime::Create("room", options);
  if (!runtime) std::abort();
  for (auto _ : state) {
    (*runtime)->Update(1.0 / 30.0);
    const VimbraFrame& frame = (*runtime)->CurrentFrame();
    benchmark::DoNotOptimize(frame.Depth());
    benchmark::DoNotOptimize(frame.Raw());
  }
  state.SetLabel((*runtime)->Profile().name);
}
BENCHMARK(BM_ProfileDepthFrame)
    ->ArgNames({"depth_width", "phone", "threads"})
    ->Args({160, 0, 0})
    ->Args({160, 1, 0})
    ->Args({640, 0, 0})
    ->Args({640, 1, 0})
    // One thread: the work itself, which a loaded machine disturbs least.
    ->Args({160, 0, 1})
    ->Args({160, 1, 1})
    ->Args({640, 0, 1})
    ->Args({640, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kelvaron::vimbra
