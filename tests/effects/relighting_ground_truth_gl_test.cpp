// The "Sunbeam" and "Point Lights" demos against the room's ground truth, through their rendered
// judge: the lights are anchored on the true surface under a tap, and the relit image is brighter,
// relative to the plain camera image, the nearer a pixel's true surface lies to a light, with the
// brightened pixels near the lights and not beyond, under each sensor profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/log.hpp"
#include "effects/ar_test_scene.hpp"
#include "effects/depth_effects_judge.hpp"
#include "effects/sunbeam_relighting_controller.hpp"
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

// The scanned desk seen from above with the phone held sideways: a tap high on the screen would
// put the sun above its top edge, so it is lowered straight towards the tapped surface until it
// shows.
TEST(SunbeamOnADesk, SunAboveTheTopOfTheScreenIsLoweredIntoView) {
  if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  const Vec2i screen{585, 270};
  ArTestScene scene(screen, ScreenOrientation::LandscapeLeft, "desk-scan", "ideal");
  ASSERT_TRUE(scene.runtime) << scene.error;
  CurrentRuntime current(scene);
  TouchInjector touches;
  LogCapture log;
  scene.engine.AddSystem(&touches);
  ASSERT_EQ(scene.engine.LoadScene("sunbeam"), "");
  scene.Render(3);
  auto* sunbeam = scene.engine.FindObjectOfType<SunbeamRelightingController>();
  ASSERT_NE(sunbeam, nullptr);
  const TrueView truth(scene.runtime->CurrentFrame(), screen.x, screen.y);
  const Vec3 eye = scene.camera->GetTransform().Position();
  // The highest smooth surface in the middle column whose sun as made (half a metre above it,
  // nearer for a nearer surface) stands above the top of the screen.
  Vec2i tap{-1, -1};
  Vec3 surface{0.0f};
  for (float v = 0.78f; v > 0.3f && tap.x < 0; v -= 0.02f) {
    const Vec2i p = truth.NearestSmoothPixel(0.5f, v);
    if (p.x < 0) continue;
    const Vec3 point = truth.At(p.x, p.y).point;
    const float scale = std::clamp(glm::distance(point, eye) / 2.0f, 0.25f, 1.0f);
    if (scene.camera->WorldToScreenPoint(point + Vec3(0, 0.5f * scale, 0)).y > 0.8f * screen.y)
      tap = p, surface = point;
  }
  ASSERT_GE(tap.x, 0) << "no surface whose sun as made would stand above the top of the screen";
  touches.Tap(Vec2(tap) + 0.5f);
  scene.Render(2);
  ASSERT_TRUE(sunbeam->Initialized());
  const Vec3 sun = sunbeam->SunPosition();
  // The camera moves on along its path in the frames the tap takes: a little slack.
  EXPECT_LE(scene.camera->WorldToScreenPoint(sun).y, 0.85f * screen.y) << "below the top";
  EXPECT_LT(glm::length(Vec2(sun.x - surface.x, sun.z - surface.z)), 0.03f) << "straight above";
  EXPECT_GT(sun.y - surface.y, 0.01f);
}

}  // namespace
}  // namespace kelvaron::testing
