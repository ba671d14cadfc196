#pragma once
// Engine systems: the services behind the platform interfaces (renderer, physics, AR runtime, UI,
// input devices) hook into the frame at fixed points. Systems run in the order they were added.
namespace kelvaron {

class Engine;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // One physics step of `dt` seconds, after the components' FixedUpdate hooks.
  virtual void PhysicsStep(Engine&, float /*dt*/) {}
  // Before the frame's hooks: devices and scripts write the input state, the AR runtime advances.
  virtual void BeginFrame(Engine&) {}
  // After LateUpdate: render every camera.
  virtual void Render(Engine&) {}
  // After rendering: draw the UI and the immediate-mode GUI.
  virtual void Ui(Engine&) {}
  // After end-of-frame sequences and destruction: present, write output.
  virtual void EndFrame(Engine&) {}
};

}  // namespace kelvaron
