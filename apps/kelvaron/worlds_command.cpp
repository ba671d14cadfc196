/*
 * Prints the names of the built-in worlds to standard output in sorted order and sends messages to
 * standard error. The exit status is 2 for stray arguments, 1 when no world is found, otherwise 0.
 */
#include <cstdio>
#include <filesystem>

#include "commands.hpp"
#include "engine/assets.hpp"

namespace kelvaron::app {

// The built-in worlds are the world files shipped in assets/worlds/.
int WorldsCommand(const std::vector<std::string>& args, const char* usage) {
  if (!args.empty()) {
    std::fprintf(stderr, "kelvaron worlds: takes no arguments\n\n%s", usage);
    return 2;
  }
  Assets assets;
  std::error_code ec;
  std::vector<std::string> names;
  // Passing ec makes a folder that cannot be opened an empty range, not an exception, so that case
  // reaches the message below.
  for (auto& entry : std::filesystem::directory_iterator(assets.Root() / "worlds", ec))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  for (auto& n : names) std::printf("%s\n", n.c_str());
  if (names.empty())
    std::fprintf(stderr, "no worlds found in %s\n", (assets.Root() / "worlds").c_str());
  return names.empty() ? 1 : 0;
}

}  // namespace kelvaron::app
