/*
 * Start launches one sequence that carries the whole course: wait, load, report, and perhaps wait
 * again and unload. Both engine operations are polled once per frame, so the sequence never blocks
 * the frame loop.
 */
#include "engine/samples/loader.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/samples/sample_log.hpp"

namespace kelvaron {

void Loader::Start() {
  StartSequence(LoadAndUnload(), "LoadAndUnload");
}

Sequence Loader::LoadAndUnload() {
  co_await Seconds{DelayS};
  SampleLog(*this, "loading '" + Scene + "' additively");
  auto load = GetEngine().LoadSceneAsync(Scene);
  while (!load->IsDone()) co_await NextFrame{};
  // A failed load also counts as done, and its LoadedScene is null, so this test must come before
  // the scene is used.
  if (load->Failed()) {
    SampleLog(*this, "could not load '" + Scene + "'");
    co_return;
  }
  ::kelvaron::Scene* loaded = load->LoadedScene();
  const std::size_t roots = loaded->RootObjects().size();
  SampleLog(*this, "loaded '" + loaded->Name() + "' with " + std::to_string(roots) +
                       (roots == 1 ? " root object; '" : " root objects; '") +
                       GetEngine().ActiveScene()->Name() + "' is still the active scene");
  // An UnloadAfterS of 0 still unloads, as only negative values stop here.
  if (UnloadAfterS < 0) co_return;
  co_await Seconds{UnloadAfterS};
  auto unload = GetEngine().UnloadSceneAsync(loaded);
  while (!unload->IsDone()) co_await NextFrame{};
  SampleLog(*this, "unloaded '" + loaded->Name() + "'");
}

KELVARON_REGISTER_CLASS(Loader, [](auto& c) {
  c.Field("Scene", &Loader::Scene);
  c.Field("DelayS", &Loader::DelayS);
  c.Field("UnloadAfterS", &Loader::UnloadAfterS);
})

}  // namespace kelvaron
