#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backends/vimbra/vimbra_runtime.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "command_options.hpp"
#include "depth_judges.hpp"

namespace kelvaron::app {
namespace {

struct EvaluateOptions {
  std::string world = "room";
  std::string sensor = "phone";
  long long frames = 60;
  std::uint64_t seed = 1;
};

// Runs the world's camera path under a sensor profile and prints every judge's scores.
int Evaluate(const EvaluateOptions& o) {
  const std::string& world = o.world;
  const long long frames = o.frames;
  const long long seed = static_cast<long long>(o.seed);
  vimbra::VimbraRuntimeOptions options;
  options.sensorProfile = o.sensor;
  options.sensors.seed = std::uint32_t(seed);
  options.orientation = ScreenOrientation::LandscapeLeft;
  auto runtime = vimbra::VimbraRuntime::Create(world, options);
  if (!runtime) {
    std::fprintf(stderr, "kelvaron evaluate: %s\n", runtime.Error().c_str());
    return 1;
  }
  std::vector<std::unique_ptr<DepthJudge>> judges;
  for (const DepthJudgeEntry& e : DepthJudges()) judges.push_back(e.make());
  // The run goes at 30 frames a second, as the app's does (the depth's lag is a frame of that);
  // the judged frames are spread over the whole camera path.
  const auto& path = (*runtime)->GetWorld().cameraPath;
  const double dt = 1.0 / 30.0;
  const long long steps = std::max(frames, (long long)std::ceil((path.empty() ? 1.0 : path.back().time) / dt));
  for (long long step = 0, judged = 0; step < steps && judged < frames; ++step) {
    if (step > 0) (*runtime)->Update(dt);
    if (step * frames / steps < judged) continue;
    ++judged;
    for (auto& j : judges) j->Look((*runtime)->CurrentFrame());
  }
  std::printf("Ground truth on \"%s\" with sensor profile \"%s\" (%lld frames, seed %lld)\n",
              world.c_str(), (*runtime)->Profile().name.c_str(), frames, seed);
  for (std::size_t i = 0; i < judges.size(); ++i) {
    const DepthJudgeEntry& e = DepthJudges()[i];
    std::printf("  %s (demo: %s)\n", e.name.c_str(), e.demo.c_str());
    for (const JudgeScore& s : judges[i]->Scores()) {
      if (s.unit == "%")
        std::printf("    %-34s %6.1f %%\n", s.name.c_str(), 100.0 * s.value);
      else
        std::printf("    %-34s %6.1f mm\n", s.name.c_str(), 1000.0 * s.value);
    }
  }
  return 0;
}

}  // namespace

void AddEvaluateCommand(CommandLine& commandLine) {
  auto o = std::make_shared<EvaluateOptions>();
  CLI::App& command = commandLine.AddCommand(
      commandLine.Program(), "evaluate",
      "print the ground-truth scores of the depth under a sensor profile and world",
      [o] { return Evaluate(*o); });
  AddWorld(command, o->world);
  command.add_option("--sensor", o->sensor, "sensor profile by name or file")
      ->type_name("NAME|FILE")
      ->capture_default_str();
  command.add_option("--frames", o->frames, "frames judged, spread over the world's camera path")
      ->type_name("N")
      ->transform(WholeNumber(1, 100000))
      ->capture_default_str();
  AddSeed(command, o->seed);
}

}  // namespace kelvaron::app
