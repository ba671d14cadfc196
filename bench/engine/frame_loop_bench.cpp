// The frame loop's cost per component per frame: components whose frame hooks do nothing, and
// components that each run one sequence waking every frame. The "per_component" counter is the
// time of one frame divided by the number of components; it should stay flat from 1k to 100k.
#include <benchmark/benchmark.h>

#include "core/sequence.hpp"
#include "engine/engine.hpp"

namespace kelvaron {
namespace {

class EmptyHooks : public Component {
 public:
  void FixedUpdate() override {}
  void Update() override {}
  void LateUpdate() override {}
};

class OneSequence : public EmptyHooks {
 public:
  void Start() override { StartSequence(EveryFrame()); }

 private:
  Sequence EveryFrame() {
    while (true) co_await NextFrame{};
  }
};

template <typename C>
void RunFrames(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  Engine engine;
  engine.CreateScene("Bench");
  for (int i = 0; i < count; ++i) engine.CreateObject("Object")->AddComponent<C>();
  engine.Step(0.02f);  // starts everything; every later frame has one physics step
  for (auto _ : state) engine.Step(0.02f);
  state.counters["per_component"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["sequences"] = static_cast<double>(engine.Sequences().RunningCount());
}

void BM_FrameEmptyHooks(benchmark::State& state) {
  RunFrames<EmptyHooks>(state);
}
void BM_FrameOneSequenceEach(benchmark::State& state) {
  RunFrames<OneSequence>(state);
}

BENCHMARK(BM_FrameEmptyHooks)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOneSequenceEach)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvaron
