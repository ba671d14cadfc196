// Paint balls from the splat demo's cannon, shot at five surfaces of the view halfway along the
// world's path (evaluation/interaction_scene_judges.hpp, with the evaluation's bounds): the splats
// they leave lie on the true surface (their inner vertices as drawn) and face along its normal,
// on the room and on a scanned desk, under ideal and phone depth. Every ball lands: a ball that
// found no depth at the reticle would leave no splat to judge.
#include <gtest/gtest.h>

#include <string>

#include "evaluation/interaction_scene_judges.hpp"
#include "support/demo_judge.hpp"

namespace kelvaron::testing {
namespace {

TEST(SplatGroundTruth, SplatsLieOnTheTrueSurface) {
  for (const std::string world : {"room", "desk-scan"})
    for (const std::string sensor : {"ideal", "phone"}) {
      const auto scores = JudgeHolds(evaluation::JudgeSplatsDemo, {world, sensor, 1, "splats"});
      EXPECT_EQ(ScoreValue(scores, "demo: splats judged"), 5) << world << ", " << sensor;
    }
}

}  // namespace
}  // namespace kelvaron::testing
