#pragma once
// A started depth hub on the desktop runtime, for the depth benchmarks.
#include <benchmark/benchmark.h>

#include <memory>

#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/log.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

// An engine whose main camera carries a started hub, over a runtime frame that stays put (so its
// images are made once and the benchmark measures the hub, not the simulation).
class HubBench {
 public:
  explicit HubBench(Vec2i depthSize) {
    Log::SetTerminalEnabled(false);
    vimbra::VimbraRuntimeOptions options;
    options.sensors.depthSize = depthSize;
    auto created = vimbra::VimbraRuntime::Create("room", options);
    if (!created) return;
    _runtime = std::move(*created);
    _runtime->Update(0.5);  // into the room's path, away from the start pose
    vimbra::VimbraRuntime::SetCurrent(_runtime.get());
    _engine.Provide<IArSession>(_runtime.get());
    _engine.CreateScene("bench");
    _engine.GetInput().SetScreenSize(540, 1170);
    _engine.GetInput().SetOrientation(ScreenOrientation::Portrait);
    SceneObject* camera = _engine.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    const Pose pose = _runtime->Frame().CameraPose();
    camera->GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
    DepthSource::Initialized();  // adds the hub
    _engine.Step(1.0f / 30.0f);  // starts it and runs its first frame step
  }
  ~HubBench() {
    _engine.Shutdown();
    vimbra::VimbraRuntime::SetCurrent(nullptr);
  }
  bool Ready() const { return _runtime && DepthSource::Initialized(); }
  Engine& GetEngine() { return _engine; }

 private:
  Engine _engine;
  std::unique_ptr<vimbra::VimbraRuntime> _runtime;
};

inline Vec2i DepthSize(const benchmark::State& state) {
  return Vec2i(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

}  // namespace kelvaron
