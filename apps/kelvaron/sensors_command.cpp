#include <cstdio>

#include "backends/vimbra/sensor_profile_loader.hpp"
#include "command_line.hpp"
#include "commands.hpp"

namespace kelvaron::app {
namespace {

// The sensor profiles: the built-in ones in assets/sensors/, with the first sentence of each
// description.
int ListSensors() {
  int failed = 0;
  for (const std::string& name : vimbra::SensorProfileNames()) {
    auto profile = vimbra::LoadSensorProfile(name);
    if (!profile) {
      std::fprintf(stderr, "%s\n", profile.Error().c_str());
      ++failed;
      continue;
    }
    const std::string& d = profile->description;
    const std::size_t stop = d.find(". ");
    std::printf("%-10s %s\n", name.c_str(),
                (stop == std::string::npos ? d : d.substr(0, stop + 1)).c_str());
  }
  return failed ? 1 : 0;
}

}  // namespace

void AddSensorsCommand(CommandLine& commandLine) {
  commandLine.AddCommand(commandLine.Program(), "sensors",
                         "list the sensor profiles (how simulated depth misbehaves)", ListSensors);
}

}  // namespace kelvaron::app
