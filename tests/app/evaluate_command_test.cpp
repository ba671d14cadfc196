// kelvaron sensors and kelvaron evaluate end to end: the profiles listed, every judge's scores
// printed under each profile (the phone's depth scoring worse than the ideal's), and the errors of
// a bad profile or bad arguments. A few judged frames keep it cheap.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "program.hpp"

namespace kelvaron::testing {
namespace {

struct Score {
  double value;
  std::string unit;  // "%" or "mm"
};
using JudgeScores = std::map<std::string, std::map<std::string, Score>>;

// The judges and their scores as `evaluate` prints them: a judge's line "  name (demo: ...)",
// then its scores "    name    value unit".
JudgeScores ParseScores(const std::string& output) {
  JudgeScores judges;
  std::map<std::string, Score>* current = nullptr;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("    ", 0) == 0 && current) {
      const std::size_t unitAt = line.find_last_of(' ');
      const std::size_t valueAt = line.find_last_of(' ', unitAt - 1);
      if (unitAt == std::string::npos || valueAt == std::string::npos) continue;
      std::string name = line.substr(4, valueAt - 4);
      name.erase(name.find_last_not_of(' ') + 1);
      (*current)[name] = {std::stod(line.substr(valueAt + 1, unitAt - valueAt - 1)),
                          line.substr(unitAt + 1)};
    } else if (line.rfind("  ", 0) == 0 && line.find(" (demo: ") != std::string::npos) {
      current = &judges[line.substr(2, line.find(" (demo: ") - 2)];
    } else {
      current = nullptr;
    }
  }
  return judges;
}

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

TEST(Evaluate, PrintsEveryJudgesScoresAndThePhoneReprojectsWorse) {
  JudgeScores scores[2];
  const char* sensors[] = {"ideal", "phone"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(sensors[i]);
    const Outcome o = RunProgram(std::string("evaluate --sensor ") + sensors[i] + " --frames 4");
    ASSERT_EQ(o.exitCode, 0) << o.output;
    EXPECT_NE(o.output.find(std::string("sensor profile \"") + sensors[i] + "\" (4 frames"),
              std::string::npos)
        << o.output;
    scores[i] = ParseScores(o.output);
    for (const char* judge : {"reprojection", "occlusion"}) {
      ASSERT_TRUE(scores[i].count(judge)) << judge << " in:\n" << o.output;
      EXPECT_FALSE(scores[i][judge].empty()) << judge;
    }
    for (const auto& [judge, judged] : scores[i])
      for (const auto& [name, s] : judged) {
        if (s.unit == "%") {
          EXPECT_GE(s.value, 0.0) << judge << ": " << name;
          EXPECT_LE(s.value, 100.0) << judge << ": " << name;
        } else {
          EXPECT_EQ(s.unit, "mm") << judge << ": " << name;
          EXPECT_GE(s.value, 0.0) << judge << ": " << name;
        }
      }
    RecordProperty(std::string(sensors[i]) + "ReprojectionMedianMm",
                   std::to_string(scores[i]["reprojection"]["median error"].value));
  }
  // The same judges and scores under both profiles.
  ASSERT_EQ(scores[0].size(), scores[1].size());
  const auto& ideal = scores[0]["reprojection"];
  const auto& phone = scores[1]["reprojection"];
  ASSERT_EQ(ideal.size(), phone.size());
  ASSERT_GE(ideal.size(), 3u);
  // Worse on every score: fewer pixels with depth or near the surface, larger errors.
  for (const auto& [name, s] : ideal) {
    ASSERT_TRUE(phone.count(name)) << name;
    if (s.unit == "%")
      EXPECT_LT(phone.at(name).value, s.value) << name;
    else
      EXPECT_GT(phone.at(name).value, s.value) << name;
  }
}

TEST(Evaluate, BadArgumentsFailWithAMessageNamingThem) {
  struct Case {
    const char* arguments;
    const char* named;
  };
  for (const Case& c : {Case{"evaluate --sensor nosuch --frames 2", "nosuch"},
                        Case{"evaluate --sensor ideal --frames 0", "--frames"},
                        Case{"sensors extra", "extra"}}) {
    SCOPED_TRACE(c.arguments);
    const Outcome o = RunProgram(c.arguments);
    EXPECT_NE(o.exitCode, 0) << o.output;
    EXPECT_NE(o.output.find(c.named), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("Ground truth on"), std::string::npos) << "no scores: " << o.output;
  }
}

}  // namespace
}  // namespace kelvaron::testing
