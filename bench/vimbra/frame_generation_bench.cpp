// Cost of the desktop runtime's simulated frames: a whole frame (camera image in RGBA and YUV,
// depth, raw depth and confidence) at the default depth size and at the camera's size, and its
// parts, on one thread and on all.
#include <benchmark/benchmark.h>

#include "backends/gl/gl_sensor_rasterizer.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"

namespace kelvaron::vimbra {
namespace {

// `raster`: the camera image and depth drawn through OpenGL on the sensors' own context.
std::unique_ptr<VimbraRuntime> MakeRuntime(Vec2i depthSize, int threads, bool raster = false) {
  VimbraRuntime::Options options;
  if (raster) {
    options.sensors.rendering = SensorRendering::Raster;
    options.sensors.rasterizer = GlSensorRasterizers();
  }
  options.sensors.depthSize = depthSize;
  options.sensors.threads = threads;
  options.sensors.rawRate = 1000.0f;  // a new raw image every frame, so every frame pays for one
  auto runtime = VimbraRuntime::Create("room", options);
  if (!runtime) std::abort();
  return std::move(runtime).Value();
}

// One frame along the room's camera path, with everything a frame can deliver.
void BM_WholeFrame(benchmark::State& state) {
  const Vec2i depth(int(state.range(0)), int(state.range(0)) * 3 / 4);
  auto runtime = MakeRuntime(depth, int(state.range(1)));
  for (auto _ : state) {
    runtime->Update(1.0 / 30.0);
    const VimbraFrame& frame = runtime->CurrentFrame();
    benchmark::DoNotOptimize(frame.Camera());
    benchmark::DoNotOptimize(frame.Depth());
    benchmark::DoNotOptimize(frame.Raw());
  }
  state.counters["threads"] = runtime->Simulator().ThreadCount();
  state.counters["depth_pixels"] = double(depth.x * depth.y);
  state.counters["frames_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeFrame)
    ->ArgNames({"depth_width", "threads"})
    ->Args({160, 0})
    ->Args({640, 0})
    ->Args({160, 1})
    ->Args({640, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The camera image alone (640 x 480, RGBA and YUV), ray cast or (raster 1) drawn through OpenGL;
// the CPU column is the whole process's (the rasteriser's threads too).
void BM_CameraImage(benchmark::State& state) {
  auto runtime = MakeRuntime({160, 120}, int(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    runtime->Update(1.0 / 30.0);
    benchmark::DoNotOptimize(runtime->CurrentFrame().Camera());
  }
  state.counters["threads"] = runtime->Simulator().ThreadCount();
  state.counters["pixels_per_s"] =
      benchmark::Counter(640.0 * 480.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CameraImage)
    ->ArgNames({"threads", "raster"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Depth, raw depth and confidence alone, by depth size: the cost follows the pixel count.
void BM_DepthImages(benchmark::State& state) {
  const Vec2i depth(int(state.range(0)), int(state.range(0)) * 3 / 4);
  auto runtime = MakeRuntime(depth, 0);
  for (auto _ : state) {
    runtime->Update(1.0 / 30.0);
    benchmark::DoNotOptimize(runtime->CurrentFrame().Depth());
    benchmark::DoNotOptimize(runtime->CurrentFrame().Raw());
  }
  state.counters["pixels_per_s"] = benchmark::Counter(
      double(depth.x * depth.y) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DepthImages)
    ->ArgName("depth_width")
    ->Arg(160)
    ->Arg(320)
    ->Arg(640)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A frame that nobody reads costs almost nothing: images are made on first use.
void BM_UnreadFrame(benchmark::State& state) {
  auto runtime = MakeRuntime({160, 120}, 0);
  for (auto _ : state) runtime->Update(1.0 / 30.0);
}
BENCHMARK(BM_UnreadFrame);

}  // namespace
}  // namespace kelvaron::vimbra
