#pragma once
// Ground truth for the depth effects that change the camera image (depth of field, mipmap blur,
// relighting): touches as a person gives them, and the runtime the depth data source reads; the
// measures of rendered images against the true surfaces are the evaluation library's.
#include <vector>

#include "core/image.hpp"
#include "depth/depth_source.hpp"
#include "effects/ar_test_scene.hpp"
#include "engine/engine_system.hpp"
#include "engine/input.hpp"
#include "evaluation/current_runtime.hpp"
#include "evaluation/true_view.hpp"

namespace kelvaron::testing {

// Gives the engine touches at the start of a frame, after its input has moved on: a tap begins in
// the next frame and ends in the one after.
class TouchInjector : public EngineSystem {
 public:
  void Tap(Vec2 position) { _pending.push_back(position); }
  void BeginFrame(Engine& engine) override {
    Input& input = engine.GetInput();
    std::vector<Touch> touches;
    for (const Touch& t : input.Touches())
      if (t.phase == TouchPhase::Stationary) touches.push_back({t.fingerId, t.position, {}, TouchPhase::Ended});
    for (Vec2 p : _pending) touches.push_back({0, p, {}, TouchPhase::Began});
    _pending.clear();
    input.SetTouches(touches);
  }

 private:
  std::vector<Vec2> _pending;
};

using evaluation::CurrentRuntime;
using evaluation::GradientEnergy;
using evaluation::Luminance;
using evaluation::TrueView;

}  // namespace kelvaron::testing
