// Cells of an evaluation against the simulated world's ground truth: the same cell gives the same
// scores however often and wherever it runs, every judge tells exact depth from phone-like depth,
// and cells that cannot run say why.
#include <gtest/gtest.h>

#include <cmath>

#include "evaluation/evaluation_cell.hpp"
#include "evaluation/frame_judge.hpp"

namespace kelvaron::evaluation {
namespace {

// Frames enough for every judge to see something, few enough for a test.
constexpr int kFrames = 6;

TEST(EvaluationCell, TheSameCellGivesTheSameScoresAndAnotherSeedOtherNoise) {
  const EvaluationCell cell{"room", "phone", 3, "depth_map", kFrames};
  auto first = RunCell(cell);
  auto again = RunCell(cell);
  ASSERT_TRUE(first) << first.Error();
  ASSERT_TRUE(again) << again.Error();
  ASSERT_EQ(first->scores.size(), again->scores.size());
  for (std::size_t i = 0; i < first->scores.size(); ++i) {
    EXPECT_EQ(first->scores[i].name, again->scores[i].name);
    EXPECT_EQ(first->scores[i].value, again->scores[i].value) << first->scores[i].name;
  }
  EXPECT_EQ(first->histogram.counts, again->histogram.counts);

  EvaluationCell other = cell;
  other.seed = 4;
  auto reseeded = RunCell(other);
  ASSERT_TRUE(reseeded) << reseeded.Error();
  bool differs = false;
  for (std::size_t i = 0; i < first->scores.size(); ++i)
    differs = differs || first->scores[i].value != reseeded->scores[i].value;
  EXPECT_TRUE(differs) << "the seed drives the sensor's noise";
}

// Every judge scores the room's exact depth within its ideal bounds, and the phone's depth worse
// on its first score (the one each judge leads with: coverage, error or share on the surface).
TEST(EvaluationCell, EveryJudgePassesIdealDepthAndScoresThePhoneWorse) {
  for (const JudgeEntry& judge : Judges()) {
    SCOPED_TRACE(judge.demo);
    auto ideal = RunCell({"room", "ideal", 1, judge.demo, kFrames});
    auto phone = RunCell({"room", "phone", 1, judge.demo, kFrames});
    ASSERT_TRUE(ideal) << ideal.Error();
    ASSERT_TRUE(phone) << phone.Error();
    ASSERT_FALSE(ideal->scores.empty());
    for (const Score& s : ideal->scores) {
      EXPECT_TRUE(std::isfinite(s.value)) << s.name;
      EXPECT_TRUE(s.pass) << s.name << " = " << s.value << " " << s.unit << ", bound " << BoundText(s);
    }
    EXPECT_EQ(ideal->profile, "ideal");
    EXPECT_FALSE(ideal->worldFile.hash.empty()) << ideal->worldFile.path;
    EXPECT_FALSE(ideal->sensorFile.hash.empty()) << ideal->sensorFile.path;
    // The point cloud is the exception: raw depth under "ideal" keeps the raw sensor's noise and
    // its far points, which the phone's confidence drops. Demos judged only in their scene read
    // planes, which the sensor profile leaves alone.
    if (judge.demo == "point_cloud" || !judge.make) continue;
    const Score& i = ideal->scores.front();
    const Score& p = phone->scores.front();
    if (i.kind == Bound::Kind::AtLeast)
      EXPECT_LT(p.value, i.value) << i.name;
    else
      EXPECT_GT(p.value, i.value) << i.name;
  }
}

TEST(EvaluationCell, CellsThatCannotRunSayWhy) {
  struct Case {
    EvaluationCell cell;
    const char* named;
  };
  for (const Case& c : {Case{{"nosuchworld", "phone", 1, "laser", 2}, "nosuchworld"},
                        Case{{"room", "nosuchsensor", 1, "laser", 2}, "nosuchsensor"},
                        Case{{"room", "phone", 1, "nosuchdemo", 2}, "nosuchdemo"},
                        Case{{"room", "phone", 1, "laser", 0}, "at least 1 frame"}}) {
    auto r = RunCell(c.cell);
    ASSERT_FALSE(r) << c.named;
    EXPECT_NE(r.Error().find(c.named), std::string::npos) << r.Error();
  }
}

TEST(EvaluationCell, ResultsRoundTripThroughJsonAndBadCellsNameTheField) {
  auto r = RunCell({"room", "phone", 2, "occlusion", 2});
  ASSERT_TRUE(r) << r.Error();
  const Json json = Json::parse(CellResultToJson(*r).dump());
  auto back = CellResultFromJson(json);
  ASSERT_TRUE(back) << back.Error();
  EXPECT_EQ(back->cell, r->cell);
  EXPECT_EQ(back->worldFile, r->worldFile);
  ASSERT_EQ(back->scores.size(), r->scores.size());
  for (std::size_t i = 0; i < r->scores.size(); ++i) {
    EXPECT_EQ(back->scores[i].value, r->scores[i].value);
    EXPECT_EQ(back->scores[i].limit, r->scores[i].limit);
    EXPECT_EQ(back->scores[i].pass, r->scores[i].pass);
  }
  for (const char* text : {R"({"world":"room","sensor":"phone","seed":-1,"demo":"laser","frames":2})",
                           R"({"world":"room","sensor":"phone","seed":1,"frames":2})"}) {
    auto cell = CellFromJson(Json::parse(text));
    ASSERT_FALSE(cell) << text;
    EXPECT_EQ(cell.Error().rfind("/", 0), 0u) << "names the field: " << cell.Error();
  }
}

}  // namespace
}  // namespace kelvaron::evaluation
