// A scanned world against a hand-made one: the sensor frame (camera 640 x 480 and depth
// 160 x 120) of desk-scan against the room; Embree against the tracer's own hierarchy on the scan
// (rays per second, one thread and all); the time to load the scan's world.
#include <benchmark/benchmark.h>

#include <thread>

#include "backends/vimbra/view_geometry.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "backends/vimbra/world_loader.hpp"
#include "backends/vimbra/world_tracer.hpp"

namespace kelvaron::vimbra {
namespace {

// The benchmark argument indexes this array, so Arg(0) runs room and Arg(1) desk-scan; another
// world needs its own Arg below.
const char* const kWorlds[] = {"room", "desk-scan"};

void BM_SensorFrame(benchmark::State& state) {
  VimbraRuntime::Options options;
  options.sensorProfile = "ideal";
  options.orientation = ScreenOrientation::LandscapeLeft;
  auto runtime = VimbraRuntime::Create(kWorlds[state.range(0)], options);
  if (!runtime) std::abort();
  for (auto _ : state) {
    (*runtime)->Update(1.0 / 30.0);
    const VimbraFrame& frame = (*runtime)->CurrentFrame();
    benchmark::DoNotOptimize(frame.Camera());
    benchmark::DoNotOptimize(frame.Depth());
    benchmark::DoNotOptimize(frame.Raw());
  }
  state.SetLabel(kWorlds[state.range(0)]);
}
BENCHMARK(BM_SensorFrame)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

std::shared_ptr<const World> Scan() {
  // The static keeps one loaded world for the whole process. BM_ScanRays calls this before its
  // loop, so loading stays out of the ray timing.
  static auto world = [] {
    auto w = LoadWorld("desk-scan");
    if (!w) std::abort();
    return std::make_shared<const World>(std::move(w).Value());
  }();
  return world;
}

// Rays through every pixel of a 640 x 480 view from the recording's poses.
void BM_ScanRays(benchmark::State& state) {
  TracerOptions tracerOptions;
  if (state.range(0) == 0) tracerOptions.embreeMinTriangles = 0;  // own hierarchy only
  const WorldTracer tracer(Scan(), tracerOptions);
  const int threads = state.range(1) ? int(std::thread::hardware_concurrency()) : 1;
  // Pixel centres sit at whole coordinates: the principal point 319.5 is midway between columns 0
  // and 639, so x and y are passed without a half-pixel shift.
  const CameraIntrinsics k{{525, 525}, {319.5f, 239.5f}, {640, 480}};
  const auto& path = Scan()->cameraPath;
  std::size_t key = 0;
  long long rays = 0;
  for (auto _ : state) {
    // One pose serves a whole iteration, and the index wraps at the path's end; the path must hold
    // at least one pose.
    const Pose pose = path[key++ % path.size()].pose;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&, t] {
        // Rows are interleaved: with 4 threads, thread 1 takes rows 1, 5, 9 and so on, which
        // spreads costly image regions over the pool. t is captured by value because the outer
        // loop changes it while threads run.
        for (int y = t; y < 480; y += threads)
          for (int x = 0; x < 640; ++x)
            benchmark::DoNotOptimize(
                tracer.Cast(pose.position, pose.rotation * ImagePixelRay(k, Vec2(float(x), float(y)))));
      });
    for (auto& th : pool) th.join();
    rays += 640 * 480;
  }
  state.counters["rays_per_s"] = benchmark::Counter(double(rays), benchmark::Counter::kIsRate);
  state.SetLabel(std::string(state.range(0) ? "embree" : "own BVH") + ", " +
                 std::to_string(threads) + " threads");
}
// The rate needs wall time: the main thread mostly waits in join, so its CPU time would leave out
// the pool's work.
BENCHMARK(BM_ScanRays)
    ->ArgNames({"embree", "all_threads"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LoadScanWorld(benchmark::State& state) {
  for (auto _ : state) {
    // Loaded afresh each time, since Scan() would return its kept world and leave only the
    // tracer's construction to time.
    auto world = LoadWorld("desk-scan");
    if (!world) std::abort();
    const WorldTracer tracer(std::make_shared<const World>(std::move(world).Value()));
    benchmark::DoNotOptimize(tracer.EmbreeTriangleCount());
  }
}
BENCHMARK(BM_LoadScanWorld)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildOwnHierarchyOnScan(benchmark::State& state) {
  TracerOptions own;
  own.embreeMinTriangles = 0;
  for (auto _ : state) {
    // Scan() shares one world between iterations, so what repeats is the hierarchy build alone.
    const WorldTracer tracer(Scan(), own);
    benchmark::DoNotOptimize(tracer.PrimitiveCount());
  }
}
BENCHMARK(BM_BuildOwnHierarchyOnScan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kelvaron::vimbra
