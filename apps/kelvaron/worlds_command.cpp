#include <cstdio>
#include <filesystem>

#include "command_line.hpp"
#include "commands.hpp"
#include "engine/assets.hpp"

namespace kelvaron::app {
namespace {

// The built-in worlds are the world files shipped in assets/worlds/.
int ListWorlds() {
  Assets assets;
  std::error_code ec;
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(assets.Root() / "worlds", ec))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  for (auto& n : names) std::printf("%s\n", n.c_str());
  if (names.empty())
    std::fprintf(stderr, "no worlds found in %s\n", (assets.Root() / "worlds").c_str());
  return names.empty() ? 1 : 0;
}

}  // namespace

void AddWorldsCommand(CommandLine& commandLine) {
  commandLine.AddCommand(commandLine.Program(), "worlds", "list the built-in simulated worlds",
                         ListWorlds);
}

}  // namespace kelvaron::app
