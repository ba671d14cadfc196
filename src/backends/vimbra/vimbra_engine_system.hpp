#pragma once
// The desktop runtime in the engine: binds a runtime as the engine's AR session (the
// IArSession service) and as the C library's current session, and at the start of every frame
// hands it the screen's size and orientation, advances it by the frame time, and puts the main
// camera at the runtime's camera pose with its projection, before any component's frame hook.
#include "engine/engine_system.hpp"

namespace kelvaron {
class Engine;
}

namespace kelvaron::vimbra {

class VimbraRuntime;

class VimbraEngineSystem final : public EngineSystem {
 public:
  // Binds `runtime` and joins the engine's systems; both must outlive this.
  VimbraEngineSystem(Engine& engine, VimbraRuntime& runtime);
  // Unbinds what it bound and leaves the engine.
  ~VimbraEngineSystem() override;
  VimbraEngineSystem(const VimbraEngineSystem&) = delete;
  VimbraEngineSystem& operator=(const VimbraEngineSystem&) = delete;

  void BeginFrame(Engine& engine) override;

 private:
  Engine& _engine;
  VimbraRuntime& _runtime;
};

}  // namespace kelvaron::vimbra
