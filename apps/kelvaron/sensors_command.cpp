#include <cstdio>

#include "backends/vimbra/sensor_profile_loader.hpp"
#include "commands.hpp"

namespace kelvaron::app {

// The sensor profiles: the built-in ones in assets/sensors/, with the first sentence of each
// description.
int SensorsCommand(const std::vector<std::string>& args, const char* usage) {
  if (!args.empty()) {
    std::fprintf(stderr, "kelvaron sensors: takes no arguments\n\n%s", usage);
    return 2;
  }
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

}  // namespace kelvaron::app
