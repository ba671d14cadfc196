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
    runtime_ = std::move(*created);
    runtime_->Update(0.5);  // into the room's path, away from the start pose
    vimbra::VimbraRuntime::SetCurrent(runtime_.get());
    engine_.Provide<IArSession>(runtime_.get());
    engine_.CreateScene("bench");
    engine_.GetInput().SetScreenSize(540, 1170);
    engine_.GetInput().SetOrientation(ScreenOrientation::Portrait);
    SceneObject* camera = engine_.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    const Pose pose = runtime_->Frame().CameraPose();
    camera->GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
    DepthSource::Initialized();  // adds the hub
    engine_.Step(1.0f / 30.0f);  // starts it and runs its first frame step
  }
  ~HubBench() {
    engine_.Shutdown();
    vimbra::VimbraRuntime::SetCurrent(nullptr);
  }
  bool Ready() const { return runtime_ && DepthSource::Initialized(); }
  Engine& GetEngine() { return engine_; }

 private:
  Engine engine_;
  std::unique_ptr<vimbra::VimbraRuntime> runtime_;
};

inline Vec2i DepthSize(const benchmark::State& state) {
  return Vec2i(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

}  // namespace kelvaron
