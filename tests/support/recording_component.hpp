#pragma once
// RecordingComponent: a component that writes every hook it receives into a CallLog as
// "<Label>.<Hook>" (Label defaults to its object's name), for tests of call order. It is
// registered as "RecordingComponent" with the setting "Label", so scene files can place it.
// HookDriver is a stand-in engine system that calls the camera, GUI and contact hooks at the
// points where the renderer, the UI and physics call them, and records its own callbacks as
// "system.<Callback>".
#include <functional>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/engine_system.hpp"

namespace kelvaron::testing {

class CallLog {
 public:
  // The log RecordingComponents write to unless given another.
  static CallLog& Shared();
  void Add(std::string call) { _calls.push_back(std::move(call)); }
  void Clear() { _calls.clear(); }
  const std::vector<std::string>& Calls() const { return _calls; }
  // The calls whose label is `label`, as hook names only.
  std::vector<std::string> For(const std::string& label) const;
  // Position of the first call equal to `call` (-1 when absent).
  int IndexOf(const std::string& call) const;
  int Count(const std::string& call) const;

 private:
  std::vector<std::string> _calls;
};

class RecordingComponent : public Component {
 public:
  std::string Label;  // empty: the object's name
  CallLog* Log = &CallLog::Shared();
  // Called after each hook is recorded, with the hook's name: lets a test act at a given point.
  std::function<void(RecordingComponent&, const std::string& hook)> OnHook;

  void OnCreate() override { Record("OnCreate"); }
  void OnEnable() override { Record("OnEnable"); }
  void OnDisable() override { Record("OnDisable"); }
  void Start() override { Record("Start"); }
  void Update() override { Record("Update"); }
  void LateUpdate() override { Record("LateUpdate"); }
  void FixedUpdate() override { Record("FixedUpdate"); }
  void OnDestroy() override { Record("OnDestroy"); }
  void OnPreRender() override { Record("OnPreRender"); }
  void OnPostRender() override { Record("OnPostRender"); }
  void OnRenderImage(RenderTexture&, RenderTexture&) override { Record("OnRenderImage"); }
  bool HasRenderImage() const override { return true; }
  void OnContactBegin(const Contact&) override { Record("OnContactBegin"); }
  void OnApplicationPause(bool paused) override {
    Record(paused ? "OnApplicationPause(true)" : "OnApplicationPause(false)");
  }
  void OnGui() override { Record("OnGui"); }

  void Record(const std::string& what);
};

class HookDriver : public EngineSystem {
 public:
  explicit HookDriver(CallLog& log = CallLog::Shared()) : _log(log) {}
  void PhysicsStep(Engine& engine, float dt) override;
  void BeginFrame(Engine& engine) override;
  void Render(Engine& engine) override;
  void Ui(Engine& engine) override;
  void EndFrame(Engine& engine) override;

 private:
  CallLog& _log;
};

}  // namespace kelvaron::testing
