#include <cstdio>

#include "command_line.hpp"
#include "commands.hpp"
#include "core/log.hpp"
#include "engine/engine.hpp"
#include "progress.hpp"
#include "run_options.hpp"

namespace kelvaron::app {

int RunCommand(const std::vector<std::string>& args, const char* usage) {
  RunOptions options;
  std::string error;
  if (!ParseRunOptions(args, options, error)) {
    std::fprintf(stderr, "kelvaron run: %s\n\n%s", error.c_str(), usage);
    return 2;
  }

  int errors = 0;
  int sink = Log::AddSink([&errors](const LogEntry& e) { errors += e.level == LogLevel::Error; });

  Engine engine;
  engine.GetRandom().Seed(options.seed);
  if (options.fixedDt > 0) engine.GetTime().SetFixedFrameTime(static_cast<float>(options.fixedDt));
  engine.GetInput().SetScreenSize(options.screenWidth, options.screenHeight);
  engine.GetInput().SetOrientation(options.orientation);

  Log::Info("Loading scene " + options.scene);
  if (!engine.LoadScene(options.scene).empty()) {
    Log::RemoveSink(sink);
    return 1;
  }

  Progress progress("frames", options.frames);
  for (long long frame = 0; frame < options.frames && !engine.QuitRequested(); ++frame) {
    engine.Step();
    progress.Update(frame + 1);
  }
  Log::Info("Ran " + std::to_string(engine.GetTime().FrameCount()) + " frames, " +
            std::to_string(errors) + " errors logged");
  engine.Shutdown();
  Log::RemoveSink(sink);
  return 0;
}

}  // namespace kelvaron::app
