#include <cstdio>

#include "app_session.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "core/log.hpp"
#include "interrupt.hpp"
#include "run_options.hpp"

namespace kelvaron::app {

namespace {

int Run(const RunOptions& options) {
  auto session = AppSession::Create(options);
  if (!session) {
    Log::Error(session.Error());
    return 1;
  }
  Engine& engine = (*session)->GetEngine();
  // The base scene brings its own AR camera; any other scene runs as a demo would, on the AR
  // session's camera rig, which stays the active scene.
  if (options.scene != "base" && !engine.LoadScene("ar_session").empty()) return 1;
  Log::Info("Loading scene " + options.scene);
  if (!engine.LoadScene(options.scene).empty()) return 1;

  const long long frames = options.frames >= 0 ? options.frames : (*session)->HasWindow() ? 0 : 100;
  bool ok = (*session)->Run(frames);
  Log::Info("Ran " + std::to_string(engine.GetTime().FrameCount()) + " frames, " +
            std::to_string((*session)->ErrorsLogged()) + " errors logged");
  if (InterruptSignal()) return 128 + InterruptSignal();
  return ok ? 0 : 1;
}

}  // namespace

void AddRunCommand(CommandLine& commandLine) {
  auto options = std::make_shared<RunOptions>();
  CLI::App& command = commandLine.AddCommand(
      commandLine.Program(), "run", "run a scene headless (or in a window) for a number of frames",
      [options] { return Run(*options); });
  AddRunOptions(command, *options);
}

}  // namespace kelvaron::app
