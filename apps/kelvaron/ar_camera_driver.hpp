#pragma once
// Drives the simulated AR runtime from the engine's frame: the runtime follows the screen's size
// and orientation, advances by the frame time, and the main camera takes the runtime's camera pose
// and projection before the components' frame hooks see them.
#include "engine/engine_system.hpp"

namespace kelvaron::vimbra {
class VimbraRuntime;
}

namespace kelvaron::app {

class ArCameraDriver : public EngineSystem {
 public:
  explicit ArCameraDriver(vimbra::VimbraRuntime& runtime) : runtime_(runtime) {}
  void BeginFrame(Engine& engine) override;

 private:
  vimbra::VimbraRuntime& runtime_;
};

}  // namespace kelvaron::app
