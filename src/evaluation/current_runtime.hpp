#pragma once
// Makes a scene's runtime the one the depth data source reads (through the C library) for the
// life of this object, and leaves the depth hub's class-level state fresh before and after: what a
// demo's scene needs to read the scene's depth.
#include "backends/vimbra/vimbra_runtime.hpp"
#include "depth/depth_source.hpp"
#include "evaluation/ar_scene.hpp"

namespace kelvaron::evaluation {

class CurrentRuntime {
 public:
  explicit CurrentRuntime(ArScene& scene) : _runtime(scene.runtime.get()) {
    DepthSource::ResetClassState();
    vimbra::VimbraRuntime::SetCurrent(_runtime);
  }
  ~CurrentRuntime() {
    if (vimbra::VimbraRuntime::Current() == _runtime) vimbra::VimbraRuntime::SetCurrent(nullptr);
    DepthSource::ResetClassState();
  }
  CurrentRuntime(const CurrentRuntime&) = delete;
  CurrentRuntime& operator=(const CurrentRuntime&) = delete;

 private:
  vimbra::VimbraRuntime* _runtime;
};

}  // namespace kelvaron::evaluation
