// The program as a user meets it: usage errors, bad scenes, a scene that runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program.hpp"

namespace kelvaron::testing {
namespace {

// Writes a scene file into one folder shared by the tests here, replacing a file of the same name,
// so each scene needs its own name. The unnamed stream closes at the end of its statement, which
// puts the text on disk before the path reaches the program.
std::filesystem::path WriteFile(const std::string& name, const std::string& text) {
  auto dir = std::filesystem::temp_directory_path() / "kelvaron_cli_test";
  std::filesystem::create_directories(dir);
  auto path = dir / name;
  std::ofstream(path) << text;
  return path;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CommandLine, HelpAndVersionSucceed) {
  auto help = RunProgram("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(Has(help.output, "usage: kelvaron"));
  // The line break, two spaces and trailing space tie each name to the start of a line in the
  // command list; a bare "run" could match inside other text.
  for (const char* command : {"run", "tour", "worlds", "dataset", "sensors", "evaluate"})
    EXPECT_TRUE(Has(help.output, std::string("\n  ") + command + " ")) << command;
  auto version = RunProgram("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(Has(version.output, "kelvaron "));
}

// Each command's help is its own usage and options, wherever --help stands among valid options.
TEST(CommandLine, HelpIsPerCommand) {
  // `hasNot` is text that belongs to another command or another level of help, so a single shared
  // help page would fail.
  struct Case {
    const char* args;
    const char* usage;
    const char* has;
    const char* hasNot;
  };
  for (const Case& c : {Case{"run --help", "usage: kelvaron run", "--scene", "--frames-per-demo"},
                        Case{"run --frames 3 --help", "usage: kelvaron run", "--dump-depth", "--quick"},
                        Case{"tour -h", "usage: kelvaron tour", "--frames-per-demo", "--scene"},
                        Case{"help tour", "usage: kelvaron tour", "--load-timeout", "--dump-depth"},
                        Case{"dataset --help", "usage: kelvaron dataset", "import-tum", "--frames"},
                        Case{"dataset record --help", "usage: kelvaron dataset record", "--out",
                             "import-tum"},
                        Case{"dataset info -h", "usage: kelvaron dataset info", "FILE", "--world"},
                        Case{"worlds --help", "usage: kelvaron worlds", "--quiet", "--world"}}) {
    SCOPED_TRACE(c.args);
    // Reads stdout alone: help that was asked for counts as a result, not as a log message.
    auto o = RunProgramStdout(c.args);
    EXPECT_EQ(o.exitCode, 0) << o.output;
    EXPECT_TRUE(Has(o.output, c.usage)) << o.output;
    EXPECT_TRUE(Has(o.output, c.has)) << o.output;
    EXPECT_FALSE(Has(o.output, c.hasNot)) << o.output;
  }
}

// Exit code 2 means the command line itself was refused; failures met later, such as a bad scene
// file, give 1. The value 1e-45 is above zero but far below the smallest normal float, about
// 1.18e-38, so a plain check for a positive step would let it through.
TEST(CommandLine, BadCommandLinesGetUsageAndExitTwo) {
  for (const char* args :
       {"", "fly", "run --frobnicate", "run --frames", "run --frames ten", "run --screen 12",
        "run --orientation sideways", "run --fixed-dt 0", "run --fixed-dt 1e-45", "run extra", "run --camera 8x8",
        "tour --frames-per-demo 0", "tour --screen 1x1", "tour --load-timeout -1", "tour --out",
        "tour extra", "tour --scene base", "tour --demos ,", "dataset", "evaluate --seed 1.5"}) {
    SCOPED_TRACE(args);
    auto o = RunProgram(args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_NE(o.output.find("usage: kelvaron"), std::string::npos);
  }
}

// The error names what was wrong: the unknown command or option, the option missing its value.
TEST(CommandLine, ErrorsNameWhatIsWrong) {
  struct Case {
    const char* args;
    const char* says;
  };
  // An unknown command wins over --help, and a word that starts like an option is not taken as a
  // value: "run --out --help" complains about --out instead of printing help. The seed 4294967296
  // is 2 to the 32nd, one past the largest allowed, and would wrap to 0 in 32 bits.
  for (const Case& c : {Case{"bogus --help", "unknown command \"bogus\""},
                        Case{"dataset bogus --help", "unknown command \"bogus\""},
                        Case{"run --out --help", "--out: needs a value before --help"},
                        Case{"run --script --frames 3", "--script: needs a value before --frames"},
                        Case{"sensors --bogus", "--bogus"},
                        Case{"worlds extra", "extra"},
                        Case{"run --seed -1", "--seed: needs a whole number from 0 to 4294967295"},
                        Case{"dataset record --seed 4294967296 --out x.mp4", "--seed: needs"},
                        Case{"run --frames -3", "--frames: needs a whole number from 0 up"},
                        Case{"run --world room --dataset x.mp4", "--dataset: cannot go with --world"},
                        Case{"dataset", "give one of the commands record, import-tum, info"}}) {
    SCOPED_TRACE(c.args);
    auto o = RunProgram(c.args);
    EXPECT_EQ(o.exitCode, 2) << o.output;
    EXPECT_TRUE(Has(o.output, c.says)) << o.output;
    // The list of options would bury the message, so its heading must be absent.
    EXPECT_FALSE(Has(o.output, "Options:")) << "an error, not the help: " << o.output;
  }
}

// Results go to stdout, the log to stderr; -q, -v and KELVARON_LOG set how much is logged.
TEST(CommandLine, LogGoesToStderrAtTheLevelAsked) {
  auto worlds = RunProgramStdout("worlds");
  EXPECT_EQ(worlds.exitCode, 0);
  EXPECT_TRUE(Has(worlds.output, "room\n")) << worlds.output;
  // Log lines open with a bracketed level such as "[info]", so a single bracket here would mean
  // that the log had leaked into the results.
  EXPECT_FALSE(Has(worlds.output, "[")) << worlds.output;

  const std::string run = "run --frames 2 --fixed-dt 0.02 --scene ";
  auto path = WriteFile("log.json", R"({"name":"Log","objects":[{"name":"Main Camera",
      "tag":"MainCamera","components":[{"type":"Camera"}]}]})");
  // `info` and `debug` say whether lines of that level are expected in the combined output.
  struct Case {
    const char* flags;
    const char* environment;
    bool info;
    bool debug;
  };
  // The flags move the level relative to the environment's. The default is info, so -v alone
  // reaches debug, but with KELVARON_LOG=warning the same -v climbs one step to info and debug
  // lines stay out.
  for (const Case& c : {Case{"", "", true, false}, Case{"-q", "", false, false},
                        Case{"-v", "", true, true}, Case{"", "KELVARON_LOG=warning ", false, false},
                        Case{"-v", "KELVARON_LOG=warning ", true, false},
                        Case{"", "KELVARON_LOG=debug ", true, true}}) {
    SCOPED_TRACE(std::string(c.environment) + c.flags);
    auto o = RunProgram(run + path.string() + " " + c.flags, c.environment);
    EXPECT_EQ(o.exitCode, 0) << o.output;
    EXPECT_EQ(Has(o.output, "[info] Ran 2 frames"), c.info) << o.output;
    EXPECT_EQ(Has(o.output, "[debug] "), c.debug) << o.output;
    // The same run again, reading only stdout: a scene run has no results to print, so at every
    // level tried here stdout must be empty.
    EXPECT_TRUE(RunProgramStdout(run + path.string() + " " + c.flags, c.environment).output.empty());
  }
  // -q keeps progress lines off the terminal too; errors still show.
  const auto out = std::filesystem::temp_directory_path() / "kelvaron_cli_test" / "tour";
  // The unknown demo name passes the command line and fails only once the tour looks it up, hence
  // 1 and not 2. The missing "tour with sensor profile" line shows that -q works, while the error
  // still comes through.
  auto quiet = RunProgram("tour --demos nosuch --headless --camera 160x120 -q --out " + out.string());
  EXPECT_EQ(quiet.exitCode, 1) << quiet.output;
  EXPECT_TRUE(Has(quiet.output, "No demo is called \"nosuch\"")) << quiet.output;
  EXPECT_FALSE(Has(quiet.output, "tour with sensor profile")) << quiet.output;
  // An unknown level name is reported with its value but does not stop the command, which still
  // succeeds.
  auto bad = RunProgram("worlds", "KELVARON_LOG=loud ");
  EXPECT_EQ(bad.exitCode, 0);
  EXPECT_TRUE(Has(bad.output, "KELVARON_LOG=loud")) << bad.output;
}

TEST(CommandLine, BadSceneFilesExitNonZeroNamingFileAndPlace) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  // One case for each stage at which a scene can fail: JSON that does not parse, reported as file
  // and line; an unknown component type, reported by its path in the document, where
  // /objects/0/components/0/type is the first component of the first object; an unknown setting;
  // and a known setting with a value of the wrong type.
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
    // The file's name is checked apart from the place, since only the syntax case has it in its
    // expected text.
    EXPECT_NE(o.output.find(c.name), std::string::npos) << o.output;
    EXPECT_NE(o.output.find(c.expected), std::string::npos) << o.output;
  }
  // A path that does not exist is also a failure of the run, with code 1, because the command line
  // was well formed.
  auto missing = RunProgram("run --frames 2 --scene /nonexistent/scene.json");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("scene not found"), std::string::npos);
}

// Covers both ways to give a value, "--frames 010" and "--fixed-dt=0.02". Read as octal, 010 would
// be 8 and the count in the log would not match.
TEST(CommandLine, RunsAValidSceneForTheFramesAsked) {
  auto path = WriteFile("ok.json", R"({"name":"Ok","objects":[{"name":"Main Camera",
      "tag":"MainCamera","components":[{"type":"Camera"}]}]})");
  // Whole numbers are read in decimal: 010 is ten.
  auto o = RunProgram("run --frames 010 --fixed-dt=0.02 --scene " + path.string());
  EXPECT_EQ(o.exitCode, 0) << o.output;
  EXPECT_NE(o.output.find("Ran 10 frames"), std::string::npos) << o.output;
}

}  // namespace
}  // namespace kelvaron::testing
