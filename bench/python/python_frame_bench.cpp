// What a frame costs from Python against the same frame in C++: a 640 x 480 simulated session
// under the phone profile, stepped and all its images taken (camera, depth, raw depth and
// confidence), without and with the ground truth. The Python side runs kelvaron.Session in an
// embedded interpreter and touches every array it gets; the difference is the module's own cost.
#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

#include <cstdlib>

#include "backends/vimbra/vimbra_runtime.hpp"
#include "backends/vimbra_sdk_c/simulated_session.hpp"
#include "frame_images.hpp"

namespace kelvaron::python {
namespace {

namespace py = pybind11;

void BM_FrameInCpp(benchmark::State& state) {
  const bool truth = state.range(0) != 0;
  vimbra::SimulatedSessionSettings settings;
  settings.sensor = "phone";
  auto session = vimbra::SimulatedSession::Create(settings);
  if (!session) std::abort();
  (*session)->Resume();
  for (auto _ : state) {
    (*session)->Step();
    benchmark::DoNotOptimize(MakeFrameImages((*session)->Runtime().CurrentFrame(), truth));
  }
  state.counters["frames_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameInCpp)->ArgName("truth")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

py::scoped_interpreter& Interpreter() {
  static py::scoped_interpreter interpreter;
  static const bool ready = [] {
    py::module_::import("sys").attr("path").attr("insert")(0, KELVARON_PYTHON_DIR);
    return true;
  }();
  (void)ready;
  return interpreter;
}

void BM_FrameInPython(benchmark::State& state) {
  Interpreter();
  py::dict scope;
  scope["truth"] = state.range(0) != 0;
  py::exec(R"(
import kelvaron
session = kelvaron.Session(world="room", sensor="phone", camera=(640, 480), truth=truth)
def grab():
    f = session.step()
    arrays = [f.camera, f.depth, f.raw_depth, f.confidence, f.pose]
    if f.truth is not None:
        arrays += [f.truth.depth, f.truth.normals, f.truth.surface]
    return sum(a.shape[0] for a in arrays)
)", scope);
  py::object grab = scope["grab"];
  for (auto _ : state) benchmark::DoNotOptimize(grab());
  scope["session"].attr("close")();
  state.counters["frames_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameInPython)->ArgName("truth")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kelvaron::python
