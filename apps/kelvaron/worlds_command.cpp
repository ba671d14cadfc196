/*
 * Registers the "worlds" command, whose callback scans the assets' worlds directory for .json
 * files and prints them sorted, as plain names or as JSON.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "command_line.hpp"
#include "commands.hpp"
#include "engine/assets.hpp"

namespace kelvaron::app {
namespace {

// The built-in worlds are the world files shipped in assets/worlds/: their names, and with
// --json each one's file as well.
int ListWorlds(bool json) {
  Assets assets;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // With ec passed, a directory that cannot be opened gives an empty range instead of throwing, so
  // it ends in the "no worlds found" message.
  for (auto& entry : std::filesystem::directory_iterator(assets.Root() / "worlds", ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  // Goes to stderr, so with --json stdout still holds a valid empty array; the exit code is then
  // 1.
  if (files.empty()) std::fprintf(stderr, "no worlds found in %s\n", (assets.Root() / "worlds").c_str());
  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& f : files) list.push_back({{"name", f.stem().string()}, {"file", f.string()}});
    std::printf("%s\n", list.dump(2).c_str());
  } else {
    for (const auto& f : files) std::printf("%s\n", f.stem().c_str());
  }
  return files.empty() ? 1 : 0;
}

}  // namespace

void AddWorldsCommand(CommandLine& commandLine) {
  // Shared because the flag is written through a reference at parsing, after this function has
  // returned; the callback's copy keeps the bool alive.
  auto json = std::make_shared<bool>(false);
  CLI::App& command = commandLine.AddCommand(commandLine.Program(), "worlds", "list the built-in simulated worlds",
                                             [json] { return ListWorlds(*json); });
  command.add_flag("--json", *json, "print them as a JSON array of {name, file}");
}

}  // namespace kelvaron::app
