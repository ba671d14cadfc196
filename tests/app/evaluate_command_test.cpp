// kelvaron sensors and kelvaron evaluate end to end: the profiles listed; a grid's table per demo,
// its JSON document (every cell's scores, the grid, the build, the files' versions) the same on a
// second run; exit 1 when a bound fails, 2 on a bad argument. Few judged frames keep it cheap.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "program.hpp"

namespace kelvaron::testing {
namespace {

TEST(Sensors, ListsTheBuiltInProfilesWithTheirDescriptions) {
  const Outcome o = RunProgram("sensors");
  ASSERT_EQ(o.exitCode, 0) << o.output;
  for (const char* name : {"ideal", "phone"}) {
    const std::size_t at = o.output.find(std::string("\n") + name + " ");
    const bool first = o.output.rfind(std::string(name) + " ", 0) == 0;
    ASSERT_TRUE(first || at != std::string::npos) << name << " in:\n" << o.output;
    // Its description follows the name on the same line.
    const std::size_t start = first ? 0 : at + 1;
    const std::string line = o.output.substr(start, o.output.find('\n', start) - start);
    EXPECT_GT(line.size(), std::string(name).size() + 10) << line;
  }
}

TEST(Evaluate, WritesEveryCellsScoresTheSameOnEveryRunWithATablePerDemo) {
  ScratchDir dir("evaluate_json");
  const std::string grid =
      "evaluate --worlds room,desk-scan --sensors ideal,phone --seeds 1-2 --demos occlusion,snow "
      "--frames 3 --json ";
  const Outcome first = RunProgram(grid + (dir.Path() / "a.json").string());
  ASSERT_EQ(first.exitCode, 0) << first.output;
  const Outcome second = RunProgram(grid + (dir.Path() / "b.json").string());
  ASSERT_EQ(second.exitCode, 0) << second.output;
  const std::string text = ReadText(dir.Path() / "a.json");
  EXPECT_EQ(text, ReadText(dir.Path() / "b.json")) << "the same grid and seeds, the same document";

  // Progress while it runs, and a table per demo with a column per world and profile.
  EXPECT_NE(first.output.find("evaluate: 16/16 cells"), std::string::npos) << first.output;
  for (const char* line : {"\nocclusion: ", "\nsnow: ", "room/ideal", "desk-scan/phone",
                           "truly hidden pixels hidden"})
    EXPECT_NE(first.output.find(line), std::string::npos) << line << " in:\n" << first.output;

  const auto doc = nlohmann::json::parse(text);
  EXPECT_EQ(doc["grid"]["worlds"], nlohmann::json({"room", "desk-scan"}));
  EXPECT_EQ(doc["grid"]["seeds"], nlohmann::json({1, 2}));
  EXPECT_NE(doc["build"].get<std::string>().find("kelvaron"), std::string::npos);
  ASSERT_EQ(doc["files"].size(), 4u) << "two worlds and two profiles: " << doc["files"].dump();
  for (const auto& f : doc["files"]) EXPECT_EQ(f["hash"].get<std::string>().rfind("fnv1a64:", 0), 0u);
  ASSERT_EQ(doc["cells"].size(), 16u);
  for (const auto& cell : doc["cells"]) {
    ASSERT_FALSE(cell["scores"].empty()) << cell.dump();
    for (const auto& s : cell["scores"]) {
      EXPECT_TRUE(s["value"].is_number()) << s.dump();
      EXPECT_FALSE(s["unit"].get<std::string>().empty()) << s.dump();
      // Under ideal depth every score but a count has its bound; under the phone's, the rendered
      // occlusion's shares are shown, not judged. Every bound holds.
      if (!s.contains("bound")) {
        EXPECT_TRUE(s["unit"] == "count" || cell["sensor"] != "ideal") << s.dump();
        continue;
      }
      EXPECT_TRUE(s["pass"].get<bool>()) << cell["world"] << " " << cell["sensor"] << ": " << s.dump();
    }
  }
  EXPECT_TRUE(doc["pass"].get<bool>());
}

// A profile of the user's whose depth is far off: the phone's bounds hold for it, and fail.
TEST(Evaluate, AFailedBoundExitsWithOne) {
  ScratchDir dir("evaluate_fail");
  const auto profile = dir.Path() / "wobbly.json";
  std::ofstream(profile) << R"({"name": "wobbly", "description": "Far off.", "errorBase": 0.3,
                               "errorCorrelationPx": 6, "flicker": 1.0})";
  const Outcome o = RunProgram("evaluate --sensors " + profile.string() +
                               " --demos measure --frames 3 --json -");
  EXPECT_EQ(o.exitCode, 1) << o.output;
  EXPECT_NE(o.output.find("FAIL"), std::string::npos) << o.output;
  // With --json -, standard output is the document alone.
  const Outcome json = RunProgramStdout("evaluate --sensors " + profile.string() +
                                        " --demos measure --frames 3 --json -");
  EXPECT_EQ(json.exitCode, 1);
  const auto doc = nlohmann::json::parse(json.output);
  EXPECT_FALSE(doc["pass"].get<bool>());
  EXPECT_EQ(doc["cells"][0]["profile"], "wobbly");
}

TEST(Evaluate, BadArgumentsExitWithTwoAndAMessageNamingThem) {
  struct Case {
    const char* arguments;
    const char* named;
  };
  for (const Case& c : {Case{"evaluate --sensors nosuch --frames 2", "nosuch"},
                        Case{"evaluate --worlds room,nowhere", "nowhere"},
                        Case{"evaluate --demos laser,nosuchdemo", "nosuchdemo"},
                        Case{"evaluate --seeds 3-1", "--seeds"},
                        Case{"evaluate --frames 0", "--frames"},
                        Case{"evaluate --jobs x", "--jobs"},
                        Case{"evaluate extra", "extra"}}) {
    SCOPED_TRACE(c.arguments);
    const Outcome o = RunProgram(c.arguments);
    EXPECT_EQ(o.exitCode, 2) << o.output;
    EXPECT_NE(o.output.find(c.named), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("cells"), std::string::npos) << "nothing ran: " << o.output;
  }
  const Outcome s = RunProgram("sensors extra");
  EXPECT_EQ(s.exitCode, 2) << s.output;
  EXPECT_NE(s.output.find("extra"), std::string::npos) << s.output;
}

}  // namespace
}  // namespace kelvaron::testing
