#pragma once
// The desktop AR runtime wired into a test engine: the runtime is bound to the C library and
// provided as the engine's AR session, and each frame it advances before the hooks run and puts
// the main camera at the frame's camera pose with the frame's screen.
#include <memory>

#include "backends/vimbra/vimbra_runtime.hpp"
#include "depth_test_support.hpp"
#include "engine/engine_system.hpp"

namespace kelvaron::testing {

class VimbraRig : public EngineSystem {
 public:
  // Binds a runtime over `world` to `engine`; `dt` is the runtime's time per engine frame.
  VimbraRig(Engine& engine, SceneObject& mainCamera, const std::string& world,
            const vimbra::VimbraRuntimeOptions& options, double dt = 1.0 / 30.0);
  ~VimbraRig() override;

  vimbra::VimbraRuntime& Runtime() { return *_runtime; }
  const vimbra::VimbraFrame& Frame() const { return _runtime->CurrentFrame(); }
  void BeginFrame(Engine& engine) override;
  // Puts the engine's screen and main camera where the runtime's current frame is.
  void Sync();

 private:
  Engine& _engine;
  SceneObject& _camera;
  std::unique_ptr<vimbra::VimbraRuntime> _runtime;
  double _dt;
};

}  // namespace kelvaron::testing
