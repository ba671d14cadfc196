// The "Sunbeam" and "Point Lights" demos against the room's ground truth, through their rendered
// judge: the lights are anchored on the true surface under a tap, and the relit image is brighter,
// relative to the plain camera image, the nearer a pixel's true surface lies to a light, with the
// brightened pixels near the lights and not beyond, under each sensor profile.
#include <gtest/gtest.h>

#include "effects/ar_test_scene.hpp"
#include "support/rendered_judge_check.hpp"

namespace kelvaron::testing {
namespace {

struct RelightingDemo {
  const char* scene;
  const char* sensor;
};

class RelightingGroundTruthTest : public ::testing::TestWithParam<RelightingDemo> {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

TEST_P(RelightingGroundTruthTest, LightsSitOnTheTrueSurfaceAndBrightenWhatIsNearThem) {
  const auto scores = ExpectRenderedJudgeHolds(GetParam().scene, GetParam().sensor);
  EXPECT_GT(ScoreValue(scores, "rendered: light radius"), 0.1) << "the light's reach came from the demo";
}

INSTANTIATE_TEST_SUITE_P(Demos, RelightingGroundTruthTest,
                         ::testing::Values(RelightingDemo{"sunbeam", "ideal"}, RelightingDemo{"point_lights", "ideal"},
                                           RelightingDemo{"sunbeam", "phone"}, RelightingDemo{"point_lights", "phone"}),
                         [](const auto& param) {
                           return std::string(param.param.scene) + "_" + param.param.sensor;
                         });

}  // namespace
}  // namespace kelvaron::testing
