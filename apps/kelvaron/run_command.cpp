#include <cstdio>

#include "app_session.hpp"
#include "commands.hpp"
#include "core/log.hpp"
#include "interrupt.hpp"
#include "run_options.hpp"

namespace kelvaron::app {

int RunCommand(const std::vector<std::string>& args, const char* usage) {
  RunOptions options;
  std::string error;
  if (!ParseRunOptions(args, options, error)) {
    std::fprintf(stderr, "kelvaron run: %s\n\n%s", error.c_str(), usage);
    return 2;
  }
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

}  // namespace kelvaron::app
