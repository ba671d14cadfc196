#pragma once
// Everything a run of the app needs, wired together: the engine, the simulated AR runtime on a
// world, the renderer (headless or in a window), physics, the UI, the desktop stand-ins, and the
// optional input script, depth dump and frame output. Tear-down runs in the reverse order, with
// the engine's objects destroyed first, while the services they use still exist.
#include <memory>
#include <string>

#include "core/result.hpp"
#include "engine/engine.hpp"
#include "run_options.hpp"

namespace kelvaron {
class BulletPhysicsWorld;
class DepthDump;
class DesktopAndroidBridge;
class DesktopAppServices;
class FrameOutput;
class GlRenderer;
class InputScriptPlayer;
class UiSystem;
class WindowInput;
namespace vimbra {
class VimbraEngineSystem;
class VimbraRuntime;
}  // namespace vimbra
}  // namespace kelvaron

namespace kelvaron::app {

class AppSession {
 public:
  static Result<std::unique_ptr<AppSession>> Create(const RunOptions& options);
  ~AppSession();
  AppSession(const AppSession&) = delete;
  AppSession& operator=(const AppSession&) = delete;

  Engine& GetEngine() { return _engine; }
  // The credit the played dataset asks for (imported recordings), or empty.
  // Credit the world or the played dataset asks for; written beside a run's or tour's outputs.
  const std::string& Credit() const { return _credit; }
  // Writes the credit as DIR/CREDITS.txt, for output made from the dataset; nothing without one.
  void WriteCredit(const std::string& dir) const;
  // The options as the session runs them (a dataset may have turned the screen).
  const RunOptions& Options() const { return _options; }
  GlRenderer* Renderer() { return _renderer.get(); }
  vimbra::VimbraRuntime* Runtime() { return _runtime.get(); }
  InputScriptPlayer* Script() { return _script.get(); }
  bool HasWindow() const;
  // Plays generated input (for runs without --script): makes the player when there is none.
  InputScriptPlayer& EnsureScript();

  // Runs frames until `frames` have run (0: until the window closes or the app quits), showing
  // progress; returns false when the run failed (a script that failed, a window that vanished).
  bool Run(long long frames);
  // One frame: the window's events, the phone flown by the keys, then the engine's frame. False
  // when the run should end (the window was closed, the app quit).
  bool Step();
  // Errors logged since the session started.
  int ErrorsLogged() const { return _errors; }

 private:
  explicit AppSession(const RunOptions& options);
  Result<void> Init();
  Result<void> OpenRenderer();
  Result<void> PlayDataset();
  // Saves the screen as DIR/<name>.png for the script's captures (with --out).
  bool Capture(const std::string& name, std::string& error);
  void FlyPhone();

  // The engine outlives every system below, which remove themselves from it when destroyed.
  Engine _engine;
  RunOptions _options;
  int _errors = 0;
  std::string _credit;
  int _logSink = 0;
  std::unique_ptr<vimbra::VimbraRuntime> _runtime;
  std::unique_ptr<GlRenderer> _renderer;
  std::unique_ptr<vimbra::VimbraEngineSystem> _arSystem;
  std::unique_ptr<BulletPhysicsWorld> _physics;
  std::unique_ptr<DesktopAndroidBridge> _bridge;
  std::unique_ptr<DesktopAppServices> _services;
  std::unique_ptr<WindowInput> _windowInput;
  std::unique_ptr<InputScriptPlayer> _script;
  std::unique_ptr<UiSystem> _ui;
  std::unique_ptr<DepthDump> _depthDump;
  std::unique_ptr<DepthDump> _depthPreview;
  std::unique_ptr<FrameOutput> _output;
  bool _interruptLogged = false;
};

}  // namespace kelvaron::app
