// Cost of a sensor profile: depth, raw depth and confidence of a frame (scan included) under
// "ideal" and "phone", at 160 x 120 and 640 x 480 depth, along the room's camera path, on every
// core and on one; and the profiles' steps alone on one scan, without the ray casts.
#include <benchmark/benchmark.h>

#include "backends/vimbra/phone_depth.hpp"
#include "backends/vimbra/sensor_profile_loader.hpp"
#include "backends/vimbra/sensor_simulator.hpp"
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

// What a profile adds to the scan: the ideal's smoothed and raw images against the phone's field,
// smoothed and raw images, on the scan of the room's first frame, on every core and on one.
void BM_ProfileStepsOnScan(benchmark::State& state) {
  VimbraRuntime::Options options;
  const int width = int(state.range(0));
  options.sensors.depthSize = {width, width * 3 / 4};
  auto runtime = VimbraRuntime::Create("room", options);
  if (!runtime) std::abort();
  (*runtime)->Update(1.0 / 30.0);
  const VimbraFrame& frame = (*runtime)->CurrentFrame();
  SensorConfig config = frame.Simulator()->Config();
  SensorSimulator sim(std::make_shared<const World>((*runtime)->GetWorld()), config);
  const auto scan = std::make_shared<const DepthScan>(sim.Scan(frame.SensorPose()));
  const bool phone = state.range(1) != 0;
  if (phone) {
    auto profile = LoadSensorProfile("phone");
    if (!profile) return state.SkipWithError(profile.Error().c_str());
    config.profile = *profile;
  }
  RowPool pool(int(state.range(2)));
  std::uint32_t index = 0;
  for (auto _ : state) {
    if (phone) {
      const PhoneDepthField field = MakePhoneDepthField(*scan, config, index, pool);
      benchmark::DoNotOptimize(PhoneSmoothedDepth(*scan, field, config, index, 0, pool));
      benchmark::DoNotOptimize(PhoneRawDepth(*scan, field, config, index, 0, pool));
    } else {
      benchmark::DoNotOptimize(SmoothedDepth(*scan, config, index, 0, pool));
      benchmark::DoNotOptimize(RawDepth(*scan, config, index, 0, pool));
    }
    ++index;
  }
  state.SetLabel(phone ? "phone" : "ideal");
}
BENCHMARK(BM_ProfileStepsOnScan)
    ->ArgNames({"depth_width", "phone", "threads"})
    ->ArgsProduct({{160, 640}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace kelvaron::vimbra
