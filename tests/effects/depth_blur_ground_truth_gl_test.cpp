// The "Depth of Field" and "Mipmap Blur" demos against the simulated room's ground truth: a tap
// puts the focus point on the true surface under the finger, and the rendered view keeps its
// detail where the true depth matches the focus depth while it loses it far from there.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/log.hpp"
#include "effects/camera_material_effect.hpp"
#include "effects/depth_effects_judge.hpp"
#include "effects/depth_of_field_effect_controller.hpp"
#include "effects/mipmap_blur_effect_controller.hpp"
#include "effects/mipmap_blur_pre_post_render.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"

namespace kelvaron::testing {
namespace {

// A demo under a sensor profile, with the bounds it is judged at there.
struct BlurDemo {
  const char* scene;
  bool mipmap;
  const char* sensor;
  float focusError;  // metres from the true surface under the tap
  double sharpKept;  // least share of detail kept at the focus depth
  double farKept;    // most share of detail kept a metre and more from it
};

class DepthBlurGroundTruthTest : public ::testing::TestWithParam<BlurDemo> {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

TEST_P(DepthBlurGroundTruthTest, TapFocusesOnTheTrueSurfaceAndOnlyTheFocusDepthStaysSharp) {
  const Vec2i screen{270, 585};
  ArTestScene scene(screen, ScreenOrientation::Portrait, "room", GetParam().sensor);
  ASSERT_TRUE(scene.runtime) << scene.error;
  CurrentRuntime current(scene);
  TouchInjector touches;
  scene.engine.AddSystem(&touches);
  LogCapture log;
  ASSERT_EQ(scene.engine.LoadScene(GetParam().scene), "");
  scene.Render(3);
  auto* controller = scene.engine.FindObjectOfType<DepthBlurController>();
  ASSERT_NE(controller, nullptr);
  controller->ChangeAperture(1.0f);
  const TrueView truth(scene.runtime->CurrentFrame(), screen.x, screen.y);

  // The nearest smooth true surface in the middle band of the screen: far from most of the room.
  const Vec2i tap = truth.NearestSmoothPixel(0.3f, 0.6f);
  ASSERT_GE(tap.x, 0);
  touches.Tap(Vec2(tap) + 0.5f);
  scene.Render(3);
  const Vec3 focus = scene.engine.Find("Focus Point")->GetTransform().Position();
  EXPECT_LT(glm::distance(focus, truth.At(tap.x, tap.y).point), GetParam().focusError)
      << "focus " << focus.x << " " << focus.y << " " << focus.z;

  const float focusDepth = scene.camera->WorldToScreenPoint(focus).z;
  const Image8 blurred = scene.Render();
  if (GetParam().mipmap)
    scene.camera->GetComponent<MipmapBlurPrePostRender>()->SetEnabled(false);
  else
    scene.engine.FindObjectOfType<CameraMaterialEffect>()->SetEnabled(false);
  const Image8 plain = scene.Render(2);

  // The controls at the bottom, the caption at the top and the focus ring are left out.
  auto region = [&](float lo, float hi) {
    return [&, lo, hi](int x, int y) {
      if (y < screen.y * 0.25f || y > screen.y * 0.85f) return false;
      if (glm::distance(Vec2(x, y), Vec2(tap)) < 0.08f * screen.x) return false;
      const auto& s = truth.At(x, y);
      const float off = std::abs(s.depth - focusDepth);
      return s.hit && off >= lo && off < hi;
    };
  };
  const double sharpKept = GradientEnergy(blurred, region(0, 0.08f)) /
                           std::max(1.0, GradientEnergy(plain, region(0, 0.08f)));
  const double farKept = GradientEnergy(blurred, region(1.0f, 100)) /
                         std::max(1.0, GradientEnergy(plain, region(1.0f, 100)));
  const std::string sensor = GetParam().sensor;
  RecordProperty(sensor + "FocusErrorMm",
                 std::to_string(1000 * glm::distance(focus, truth.At(tap.x, tap.y).point)));
  RecordProperty(sensor + "DetailKeptInFocus", std::to_string(sharpKept));
  RecordProperty(sensor + "DetailKeptFar", std::to_string(farKept));
  EXPECT_GT(sharpKept, GetParam().sharpKept) << "detail kept at the focus depth";
  EXPECT_LT(farKept, GetParam().farKept) << "detail kept a metre and more from it";
  EXPECT_EQ(log.Count(LogLevel::Error), 0)
      << (log.Count(LogLevel::Error) ? log.Messages(LogLevel::Error).front() : "");
}

// Under the ideal sensor the demos are judged at their own bounds. Under the phone profile the
// focus point comes from depth that is off by sigma = 12 mm at the tapped table top (2.8 m), so it
// may lie 3 sigma, 4 cm, from the true surface (measured 13 mm, 10 mm ideal). The sharp band
// (within 8 cm of the focus depth) loses detail where the correlated error and its flicker push
// pixels out of focus and along edges, where 1.5 pixels of bleeding swap depths (measured
// 0.84 depth of field, 0.72 mipmap blur kept; 0.89 and 1.56 ideal): at least half is kept. The far
// region keeps more detail along silhouettes, where 1.5 pixels of foreground bleeding give far
// pixels a near, in-focus depth (measured 0.20 and 0.15 kept; 0.11 and 0.06 ideal); pixels with
// no depth count as the farthest and are blurred, so dropout adds nothing there and the ideal
// bound of 0.3 still holds with margin. A blur that ignored the depth would keep about as much
// detail near as far and fail both.
INSTANTIATE_TEST_SUITE_P(
    Demos, DepthBlurGroundTruthTest,
    ::testing::Values(BlurDemo{"depth_of_field", false, "ideal", 0.03f, 0.6, 0.3},
                      BlurDemo{"mipmap_blur", true, "ideal", 0.03f, 0.6, 0.3},
                      BlurDemo{"depth_of_field", false, "phone", 0.04f, 0.5, 0.3},
                      BlurDemo{"mipmap_blur", true, "phone", 0.04f, 0.5, 0.3}),
    [](const auto& param) {
      return std::string(param.param.mipmap ? "MipmapBlur" : "DepthOfField") +
             (std::string(param.param.sensor) == "phone" ? "Phone" : "");
    });

}  // namespace
}  // namespace kelvaron::testing
