// What depth binding and the occlusion effect cost per frame: the binders' refresh of a depth
// texture and its UV corners, the effect's own frame step, and frames of the "Occlusion" demo on
// the simulated room, headless, at phone screen sizes: the CPU side alone (hooks, runtime, no
// drawing) and whole frames (drawing waited for), in wall time and in the process's CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include "ar_bench.hpp"
#include "depth/binding/attach_fake_depth_texture_to_material.hpp"
#include "depth/binding/depth_texture_controller.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/material.hpp"
#include "shared/occlusion_image_effect.hpp"

namespace kelvaron {
namespace {

using bench::ArBench;
using bench::kFrame;

// The controller's frame: the runtime's depth image into its texture, and the UV corners onto
// its materials. The runtime stays on one frame, so its sensor simulation is not measured.
void BM_DepthTextureControllerFrame(benchmark::State& state) {
  const Vec2i depth(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ArBench bench({540, 1170}, depth, false);
  auto* controller = bench.engine.CreateObject("Depth")->AddComponent<DepthTextureController>();
  for (int i = 0; i < 4; ++i) controller->Materials.push_back(std::make_shared<Material>());
  bench.engine.Step(kFrame);
  for (auto _ : state) controller->Update();
  state.counters["texels"] = depth.x * depth.y;
}
BENCHMARK(BM_DepthTextureControllerFrame)->Args({160, 120})->Args({640, 480});

void BM_FakeDepthFrame(benchmark::State& state) {
  Engine engine;
  engine.CreateScene("Bench");
  auto* binder = engine.CreateObject("Fake")->AddComponent<AttachFakeDepthTextureToMaterial>();
  for (int i = 0; i < 4; ++i) binder->Materials.push_back(std::make_shared<Material>());
  engine.Step(kFrame);
  for (auto _ : state) binder->Update();
}
BENCHMARK(BM_FakeDepthFrame);

void BM_OcclusionEffectFrameStep(benchmark::State& state) {
  ArBench bench({540, 1170}, {160, 120}, true);
  bench.engine.LoadScene("occlusion");
  bench.engine.Step(kFrame);
  auto* effect = bench.camera->GetComponent<OcclusionImageEffect>();
  for (auto _ : state) effect->Update();
}
BENCHMARK(BM_OcclusionEffectFrameStep);

// Frames of the demo. Arguments: screen width and height, whether the GPU draws (waited for),
// whether the runtime advances (simulating the camera image and depth of a new frame), and
// whether the occlusion effect runs (off: the same scene drawn without it, for its share).
void BM_OcclusionSceneFrame(benchmark::State& state) {
  const Vec2i screen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const bool render = state.range(2) != 0;
  ArBench bench(screen, {160, 120}, render);
  bench.follower->advance = state.range(3) != 0;
  if (!bench.engine.LoadScene("occlusion").empty()) {
    state.SkipWithError("the occlusion scene does not load");
    return;
  }
  for (int i = 0; i < 3; ++i) bench.engine.Step(kFrame);
  if (state.range(4) == 0)
    if (auto* effect = bench.camera->GetComponent<OcclusionImageEffect>())
      effect->SetEnabled(false);
  for (auto _ : state) {
    bench.engine.Step(kFrame);
    if (render) bench.Finish();
  }
}
BENCHMARK(BM_OcclusionSceneFrame)
    ->ArgNames({"w", "h", "draw", "sensors", "effect"})
    ->Args({540, 1170, 0, 0, 1})
    ->Args({540, 1170, 1, 0, 1})
    ->Args({540, 1170, 1, 0, 0})
    ->Args({540, 1170, 1, 1, 1})
    ->Args({1080, 2340, 0, 0, 1})
    ->Args({1080, 2340, 1, 0, 1})
    ->Args({1080, 2340, 1, 0, 0})
    ->Args({1080, 2340, 1, 1, 1})
    ->Unit(benchmark::kMillisecond);

// Where the effect's time goes, one row per part left out of the frame (drawn, waited for,
// sensors still): 0 the whole effect, 1 its blur reduced to one tap per pass (BlurSize 0: what
// the blur's taps cost), 2 no effect at all.
void BM_OcclusionEffectShare(benchmark::State& state) {
  ArBench bench({540, 1170}, {160, 120}, true);
  if (!bench.engine.LoadScene("occlusion").empty()) {
    state.SkipWithError("the occlusion scene does not load");
    return;
  }
  for (int i = 0; i < 3; ++i) bench.engine.Step(kFrame);
  if (auto* effect = bench.camera->GetComponent<OcclusionImageEffect>()) {
    if (state.range(0) == 1) effect->BlurSize = 0.0f;
    if (state.range(0) == 2) effect->SetEnabled(false);
  }
  for (auto _ : state) {
    bench.engine.Step(kFrame);
    bench.Finish();
  }
}
BENCHMARK(BM_OcclusionEffectShare)->ArgName("left_out")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The demo's whole frame as a run makes it (phone sensors simulated, the effect drawn, waited
// for). Rows: the runtime serial with the sensors on at most 8 threads (the frame as it was before
// the pipeline), serial on every core, and pipelined on every core, where the next frame's sensor
// images are made while this one draws. Compare the rows' wall times within one run.
void BM_OcclusionDemoFrame(benchmark::State& state) {
  const bool pipelined = state.range(0) != 0;
  const int sensorThreads = static_cast<int>(state.range(1));
  ArBench bench({540, 1170}, {160, 120}, true, pipelined, "phone", sensorThreads);
  bench.follower->advance = true;
  if (!bench.engine.LoadScene("occlusion").empty()) {
    state.SkipWithError("the occlusion scene does not load");
    return;
  }
  for (int i = 0; i < 3; ++i) {
    bench.engine.Step(kFrame);
    bench.Finish();
  }
  for (auto _ : state) {
    bench.engine.Step(kFrame);
    bench.Finish();
  }
}
BENCHMARK(BM_OcclusionDemoFrame)
    ->ArgNames({"pipelined", "sensor_threads"})
    ->Args({0, std::min(8, int(std::thread::hardware_concurrency()))})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the demo's whole frame costs the machine: the CPU time of the whole process per frame
// (every thread: the sensors' workers, the pipeline's worker, the software rasteriser's threads;
// the "CPU" column) beside its wall time ("Time"), as the app runs it (phone sensors, pipelined,
// 540 x 1170 screen). Arguments: the camera's width (640 x 480 by default, 160 x 120 to see that
// the cost follows the work), and `before` 1 for the frame as it was made before: the occlusion
// map and the blur's first pass at the screen's full size, and the sensors' rays cast one by one
// through the tracer's own hierarchy; `raster` 1 for the camera image and depth drawn through
// OpenGL on the sensors' own context (0: ray cast in packets).
void BM_OcclusionDemoCpu(benchmark::State& state) {
  const int cameraWidth = static_cast<int>(state.range(0));
  const bool before = state.range(1) != 0;
  const bool raster = state.range(2) != 0;
  vimbra::TracerOptions tracer;
  tracer.embreeShapes = !before;
  ArBench bench({540, 1170}, {160, 120}, true, true, "phone", 0,
                {cameraWidth, cameraWidth * 3 / 4}, tracer, raster);
  if (raster && !bench.runtime->Simulator().Rasterized()) {
    state.SkipWithError("the sensors cannot be drawn through OpenGL");
    return;
  }
  bench.follower->advance = true;
  if (!bench.engine.LoadScene("occlusion").empty()) {
    state.SkipWithError("the occlusion scene does not load");
    return;
  }
  if (auto* effect = bench.camera->GetComponent<OcclusionImageEffect>())
    effect->FullSizeOcclusionMap = before;
  for (int i = 0; i < 5; ++i) {
    bench.engine.Step(kFrame);
    bench.Finish();
  }
  for (auto _ : state) {
    bench.engine.Step(kFrame);
    bench.Finish();
  }
  state.counters["sensor_threads"] = bench.runtime->Simulator().ThreadCount();
}
BENCHMARK(BM_OcclusionDemoCpu)
    ->ArgNames({"camera_width", "before", "raster"})
    ->Args({640, 1, 0})
    ->Args({640, 0, 0})
    ->Args({640, 0, 1})
    ->Args({160, 1, 0})
    ->Args({160, 0, 0})
    ->Args({160, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
}  // namespace kelvaron
