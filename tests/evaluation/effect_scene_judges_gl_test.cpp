// The effect demos' rendered judges are pure: the same cell gives the same numbers when it runs
// again in the same process (after every other judge has run there), whatever the wall clock did
// meanwhile, and another world gives other numbers. Their bounds are the demos' own tests'.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "evaluation/ar_scene.hpp"
#include "evaluation/evaluation_cell.hpp"
#include "evaluation/frame_judge.hpp"

namespace kelvaron::evaluation {
namespace {

const char* const kEffectDemos[] = {"depth_map",   "fog",          "intro",   "depth_of_field", "mipmap_blur",
                                    "point_lights", "sunbeam",     "point_cloud", "water",        "stereo_photo"};

std::vector<double> Values(const std::string& demo, const std::string& world) {
  const JudgeEntry* entry = FindJudge(demo);
  if (!entry || !entry->scene) {
    ADD_FAILURE() << demo << " has no rendered judge";
    return {};
  }
  auto scores = entry->scene({world, "phone", 2, demo}, "phone");
  if (!scores) {
    ADD_FAILURE() << demo << " on " << world << ": " << scores.Error();
    return {};
  }
  std::vector<double> values;
  for (const Score& s : *scores) values.push_back(s.value);
  return values;
}

TEST(EffectSceneJudges, TheSameCellGivesTheSameNumbersAgainAndAnotherWorldOthers) {
  if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  std::map<std::string, std::vector<double>> first;
  for (const char* demo : kEffectDemos) first[demo] = Values(demo, "desk-scan");
  for (const char* demo : kEffectDemos) {
    SCOPED_TRACE(demo);
    const std::vector<double> again = Values(demo, "desk-scan");
    ASSERT_EQ(again.size(), first[demo].size());
    ASSERT_FALSE(again.empty());
    for (std::size_t i = 0; i < again.size(); ++i)
      // Not a number (a share of nothing) is the same answer too.
      EXPECT_TRUE(again[i] == first[demo][i] || (std::isnan(again[i]) && std::isnan(first[demo][i]))) << "score " << i;
    EXPECT_NE(Values(demo, "room"), again) << "another world, other numbers";
  }
}

}  // namespace
}  // namespace kelvaron::evaluation
