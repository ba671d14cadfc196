#pragma once
// Plays an input script into the engine as an engine system: at the start of each frame (before
// the components' frame hooks) the actions that are due write touches, keys and orientations into
// the engine's input, and press, set or switch UI controls found by object name. Add it to the
// engine before the UI system, so that the UI sees the script's touches in the same frame.
//
// A script that cannot be played (a control that does not exist, a finger that is not down) logs
// an error naming the script's line, stops, and asks the engine to quit; Failed() then tells the
// program to exit with an error.
#include <functional>
#include <string>
#include <vector>

#include "backends/desktop/input_script.hpp"
#include "engine/engine_system.hpp"

namespace kelvaron {

class Engine;
class Input;

class InputScriptPlayer : public EngineSystem {
 public:
  // Captures a frame under a name; false with `error` set when it cannot.
  using CaptureHandler = std::function<bool(const std::string& name, std::string& error)>;

  // Applies the script's screen size and adds itself to the engine.
  InputScriptPlayer(Engine& engine, InputScript script);
  ~InputScriptPlayer() override;
  InputScriptPlayer(const InputScriptPlayer&) = delete;
  InputScriptPlayer& operator=(const InputScriptPlayer&) = delete;

  void SetCaptureHandler(CaptureHandler handler) { _capture = std::move(handler); }
  // When set, an action that cannot be played logs its error and the script goes on (Failed()
  // stays false): for runs that report errors rather than stop at the first.
  void SetKeepGoing(bool keepGoing) { _keepGoing = keepGoing; }
  // Adds an action to the script while it plays (input generated as the run unfolds). It joins the
  // script when the next frame begins and fires at its frame or time like the others.
  void Add(ScriptAction action);

  void BeginFrame(Engine& engine) override;

  bool Failed() const { return !_error.empty(); }
  const std::string& Error() const { return _error; }
  // Every action has fired and every touch it started has ended.
  bool Finished() const;
  const InputScript& Script() const { return _script; }
  // Continuations waiting for a later frame (a drag holds one, however long it is).
  std::size_t PendingSteps() const { return _steps.size(); }

 private:
  // One frame's part of an action that spans frames (taps, drags, key releases).
  struct Step {
    long long frame;
    std::size_t action;  // index into the script's actions, which may grow
    ScriptTouch touch;
    bool keyRelease = false;
    // A drag holds one step at a time: its k-th move between the pixel positions it was
    // resolved to, each step queueing the next, so a long drag costs no memory up front.
    int dragStep = 0;
    Vec2 dragFrom{0.0f}, dragTo{0.0f};
    bool controlRelease = false;  // the end of a hold
  };
  void PlayDragStep(const Step& step);

  bool Due(const ScriptAction& action, long long frame, double now) const;
  void Fire(std::size_t index, long long frame);
  void ApplyTouch(const ScriptAction& action, const ScriptTouch& touch);
  void PressControl(const ScriptAction& action);
  void HoldControl(std::size_t index, long long frame);
  void ReleaseControl(const ScriptAction& action);
  void SetSlider(const ScriptAction& action);
  void SetToggle(const ScriptAction& action);
  void Capture(const ScriptAction& action);
  void FailAt(const ScriptAction& action, const std::string& message);
  Vec2 ToPixels(const ScriptTouch& touch) const;

  Engine& _engine;
  InputScript _script;
  std::vector<bool> _fired;
  std::vector<Step> _steps;
  std::vector<ScriptAction> _added;
  CaptureHandler _capture;
  std::string _error;
  bool _keepGoing = false;
};

}  // namespace kelvaron
