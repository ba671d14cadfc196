// The "Depth of Field" and "Mipmap Blur" demos against the simulated room's ground truth, through
// their rendered judge: a tap puts the focus point on the true surface under the finger, and the
// rendered view keeps its detail where the true depth matches the focus depth while it loses it
// far from there, under each sensor profile at the judge's bounds for it.
#include <gtest/gtest.h>

#include "effects/ar_test_scene.hpp"
#include "support/rendered_judge_check.hpp"

namespace kelvaron::testing {
namespace {

struct BlurDemo {
  const char* scene;
  const char* sensor;
};

class DepthBlurGroundTruthTest : public ::testing::TestWithParam<BlurDemo> {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

TEST_P(DepthBlurGroundTruthTest, TapFocusesOnTheTrueSurfaceAndOnlyTheFocusDepthStaysSharp) {
  const auto scores = ExpectRenderedJudgeHolds(GetParam().scene, GetParam().sensor);
  // Whatever the bounds say, a blur that follows depth keeps more detail in focus than far away.
  EXPECT_GT(ScoreValue(scores, "rendered: detail kept within 8 cm of the focus depth"),
            ScoreValue(scores, "rendered: detail kept a metre and more from it") * 2);
}

INSTANTIATE_TEST_SUITE_P(Demos, DepthBlurGroundTruthTest,
                         ::testing::Values(BlurDemo{"depth_of_field", "ideal"}, BlurDemo{"mipmap_blur", "ideal"},
                                           BlurDemo{"depth_of_field", "phone"}, BlurDemo{"mipmap_blur", "phone"}),
                         [](const auto& param) {
                           return std::string(param.param.scene) + "_" + param.param.sensor;
                         });

}  // namespace
}  // namespace kelvaron::testing
