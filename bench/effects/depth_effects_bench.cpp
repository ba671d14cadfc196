// What the depth-of-field, mipmap blur, relighting and snow demos cost: whole frames of each demo
// at 540 x 1170 on the software renderer (drawing waited for, the runtime held on one frame so the
// simulated sensors are left out) beside the plain camera view, for the demo's share of a frame;
// the controllers' own frame steps on a 160 x 120 depth image; the snow's two simulation passes
// at N = 256.
#include <benchmark/benchmark.h>

#include "ar_bench.hpp"
#include "effects/depth_of_field_effect_controller.hpp"
#include "effects/points_relighting_controller.hpp"
#include "effects/sunbeam_relighting_controller.hpp"
#include "engine/scene_object.hpp"
#include "interaction/particles.hpp"
#include "interaction/update_particles.hpp"

namespace kelvaron {
namespace {

using bench::ArBench;
using bench::kFrame;

const char* const kDemos[] = {"", "depth_of_field", "mipmap_blur", "point_lights", "sunbeam", "snow"};

// Argument: the demo (0 = none, the plain camera view).
void BM_DemoFrame(benchmark::State& state) {
  ArBench bench({540, 1170}, {160, 120}, true);
  const char* demo = kDemos[state.range(0)];
  if (*demo && !bench.engine.LoadScene(demo).empty()) {
    state.SkipWithError("the demo does not load");
    return;
  }
  for (int i = 0; i < 5; ++i) bench.engine.Step(kFrame);
  for (auto _ : state) {
    bench.engine.Step(kFrame);
    bench.Finish();
  }
  state.SetLabel(*demo ? demo : "camera view");
}
BENCHMARK(BM_DemoFrame)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The CPU side of a demo's frame: its controller's frame step (and, for the snow, the globals).
template <typename Controller>
void ControllerStep(benchmark::State& state, const char* demo) {
  ArBench bench({540, 1170}, {160, 120}, true);
  if (!bench.engine.LoadScene(demo).empty()) {
    state.SkipWithError("the demo does not load");
    return;
  }
  for (int i = 0; i < 3; ++i) bench.engine.Step(kFrame);
  auto* controller = bench.engine.FindObjectOfType<Controller>();
  for (auto _ : state) controller->Update();
}
void BM_DepthOfFieldStep(benchmark::State& s) { ControllerStep<DepthOfFieldEffectController>(s, "depth_of_field"); }
void BM_PointLightsStep(benchmark::State& s) { ControllerStep<PointsRelightingController>(s, "point_lights"); }
void BM_SunbeamStep(benchmark::State& s) { ControllerStep<SunbeamRelightingController>(s, "sunbeam"); }
void BM_SnowGlobalsStep(benchmark::State& s) { ControllerStep<Particles>(s, "snow"); }
BENCHMARK(BM_DepthOfFieldStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointLightsStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SunbeamStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnowGlobalsStep)->Unit(benchmark::kMicrosecond);

// The velocity and position passes, one render of each simulation camera with its copy back.
void BM_SnowPasses(benchmark::State& state) {
  ArBench bench({540, 1170}, {160, 120}, true);
  if (!bench.engine.LoadScene("snow").empty()) {
    state.SkipWithError("the snow demo does not load");
    return;
  }
  for (int i = 0; i < 30; ++i) bench.engine.Step(kFrame);
  std::vector<Camera*> passes;
  for (auto* updater : bench.engine.FindObjectsOfType<UpdateParticles>())
    passes.push_back(updater->GetComponent<Camera>());
  for (Camera* c : passes) c->SetEnabled(false);  // rendered here only
  for (auto _ : state) {
    for (Camera* c : passes) bench.renderer->Device().RenderCamera(*c);
    bench.Finish();
  }
  state.counters["particles"] = 256 * 256;
}
BENCHMARK(BM_SnowPasses)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvaron
