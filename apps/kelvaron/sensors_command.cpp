/*
 * Adds the "sensors" command, which loads each known profile in turn and prints its name and
 * summary as text lines or as one JSON array.
 */
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "backends/vimbra/sensor_profile_loader.hpp"
#include "command_line.hpp"
#include "commands.hpp"

namespace kelvaron::app {
namespace {

// The sensor profiles: the built-in ones in assets/sensors/, with the first sentence of each
// description (--json: the whole description too).
int ListSensors(bool json) {
  int failed = 0;
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& name : vimbra::SensorProfileNames()) {
    auto profile = vimbra::LoadSensorProfile(name);
    if (!profile) {
      std::fprintf(stderr, "%s\n", profile.Error().c_str());
      ++failed;
      // A profile that fails to load is left out and the rest are still listed, but the exit code
      // becomes 1.
      continue;
    }
    const std::string& d = profile->description;
    const std::size_t stop = d.find(". ");
    // Keeps the full stop but not the space: "Short range. Noisy." gives "Short range.", while the
    // dot in "0.5 m" does not match.
    const std::string summary = stop == std::string::npos ? d : d.substr(0, stop + 1);
    if (json)
      list.push_back({{"name", name}, {"summary", summary}, {"description", d}});
    else
      std::printf("%-10s %s\n", name.c_str(), summary.c_str());
  }
  if (json) std::printf("%s\n", list.dump(2).c_str());
  return failed ? 1 : 0;
}

}  // namespace

void AddSensorsCommand(CommandLine& commandLine) {
  // Shared because parsing happens after this function returns; the action's copy keeps the flag's
  // target alive.
  auto json = std::make_shared<bool>(false);
  CLI::App& command = commandLine.AddCommand(commandLine.Program(), "sensors",
                                             "list the sensor profiles (how simulated depth misbehaves)",
                                             [json] { return ListSensors(*json); });
  command.add_flag("--json", *json, "print them as a JSON array of {name, summary, description}");
}

}  // namespace kelvaron::app
