// The program as a user meets it: usage errors, bad scenes, a scene that runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program.hpp"

namespace kelvaron::testing {
namespace {

// The folder is shared by the tests here and is not emptied, so each caller needs its own file
// name; an existing file is overwritten. The temporary stream closes at the end of its statement,
// so the text is on disk before the program is started on it.
std::filesystem::path WriteFile(const std::string& name, const std::string& text) {
  auto dir = std::filesystem::temp_directory_path() / "kelvaron_cli_test";
  std::filesystem::create_directories(dir);
  auto path = dir / name;
  std::ofstream(path) << text;
  return path;
}

TEST(CommandLine, HelpAndVersionSucceed) {
  auto help = RunProgram("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("usage: kelvaron"), std::string::npos);
  // Help has to win wherever it stands, even after a complete option such as "--frames 3", and
  // must not start a run.
  for (const char* command : {"run --help", "tour -h", "worlds --help", "run --frames 3 --help"}) {
    auto o = RunProgram(command);
    EXPECT_EQ(o.exitCode, 0) << command << "\n" << o.output;
    EXPECT_NE(o.output.find("usage: kelvaron"), std::string::npos) << command;
  }
  auto version = RunProgram("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.output.find("kelvaron "), std::string::npos);
}

// Exit code 2 is kept for mistakes in the command line itself; a scene that cannot be used gives
// 1, as the next test checks.
TEST(CommandLine, BadCommandLinesGetUsageAndExitTwo) {
  // The cases cover a missing command, unknown words, options without their value, values that do
  // not parse and values out of range. 1e-45 is above zero, yet it must be refused just like 0.
  for (const char* args :
       {"", "fly", "run --frobnicate", "run --frames", "run --frames ten", "run --screen 12",
        "run --orientation sideways", "run --fixed-dt 0", "run --fixed-dt 1e-45", "run extra", "run --camera 8x8",
        "tour --frames-per-demo 0", "tour --screen 1x1", "tour --load-timeout -1", "tour --out",
        "tour extra", "tour --scene base"}) {
    SCOPED_TRACE(args);
    auto o = RunProgram(args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_NE(o.output.find("usage: kelvaron"), std::string::npos);
  }
}

TEST(CommandLine, BadSceneFilesExitNonZeroNamingFileAndPlace) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  // Each case breaks at a different stage, and the expected text is the place a user would look.
  // The trailing comma is reported by file and line, the unknown component by its path in the JSON
  // (first object, first component), and the bad settings by name.
  const Case cases[] = {
      {"syntax.json", "{\"objects\": [ {\"name\": 1,} ]}", "syntax.json:1:"},
      {"class.json", R"({"objects":[{"components":[{"type":"NoSuchComponent"}]}]})",
       "/objects/0/components/0/type"},
      {"setting.json", R"({"objects":[{"components":[{"type":"Camera","settings":{"Zoom":2}}]}]})",
       "Zoom"},
      {"type.json",
       R"({"objects":[{"components":[{"type":"Camera","settings":{"FieldOfView":"wide"}}]}]})",
       "FieldOfView: expected a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = WriteFile(c.name, c.text);
    auto o = RunProgram("run --frames 2 --scene " + path.string());
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.output.find(c.name), std::string::npos) << o.output;
    EXPECT_NE(o.output.find(c.expected), std::string::npos) << o.output;
  }
  // Here there is no file to point into, so the message has to say that the scene itself was not
  // found.
  auto missing = RunProgram("run --frames 2 --scene /nonexistent/scene.json");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("scene not found"), std::string::npos);
}

TEST(CommandLine, RunsAValidSceneForTheFramesAsked) {
  auto path = WriteFile("ok.json", R"({"name":"Ok","objects":[{"name":"Main Camera",
      "tag":"MainCamera","components":[{"type":"Camera"}]}]})");
  // The count in the message shows that the run went the full 7 frames, which exit code 0 alone
  // would not prove.
  auto o = RunProgram("run --frames 7 --fixed-dt 0.02 --scene " + path.string());
  EXPECT_EQ(o.exitCode, 0) << o.output;
  EXPECT_NE(o.output.find("Ran 7 frames"), std::string::npos) << o.output;
}

}  // namespace
}  // namespace kelvaron::testing
