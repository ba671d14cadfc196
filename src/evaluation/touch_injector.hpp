#pragma once
// Touches as a person gives them, for rendered judges and tests that tap a demo: a tap begins in
// the engine's next frame and ends in the one after. The injector runs at the start of a frame,
// after the engine's input has moved on; register it with Engine::AddSystem and keep it alive as
// long as the engine steps.
#include <vector>

#include "engine/engine.hpp"
#include "engine/engine_system.hpp"
#include "engine/input.hpp"

namespace kelvaron::evaluation {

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

}  // namespace kelvaron::evaluation
