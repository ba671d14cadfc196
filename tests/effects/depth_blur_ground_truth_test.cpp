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

struct BlurDemo {
  const char* scene;
  bool mipmap;
};

class DepthBlurGroundTruthTest : public ::testing::TestWithParam<BlurDemo> {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

TEST_P(DepthBlurGroundTruthTest, TapFocusesOnTheTrueSurfaceAndOnlyTheFocusDepthStaysSharp) {
  const Vec2i screen{270, 585};
  ArTestScene scene(screen, ScreenOrientation::Portrait);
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
  const TrueView truth(scene, screen.x, screen.y);

  // The nearest smooth true surface in the middle band of the screen: far from most of the room.
  const Vec2i tap = truth.NearestSmoothPixel(0.3f, 0.6f);
  ASSERT_GE(tap.x, 0);
  touches.Tap(Vec2(tap) + 0.5f);
  scene.Render(3);
  const Vec3 focus = scene.engine.Find("Focus Point")->GetTransform().Position();
  EXPECT_LT(glm::distance(focus, truth.At(tap.x, tap.y).point), 0.03f)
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
  RecordProperty("FocusErrorMm", std::to_string(1000 * glm::distance(focus, truth.At(tap.x, tap.y).point)));
  RecordProperty("DetailKeptInFocus", std::to_string(sharpKept));
  RecordProperty("DetailKeptFar", std::to_string(farKept));
  EXPECT_GT(sharpKept, 0.6) << "detail kept at the focus depth";
  EXPECT_LT(farKept, 0.3) << "detail kept a metre and more from it";
  EXPECT_EQ(log.Count(LogLevel::Error), 0)
      << (log.Count(LogLevel::Error) ? log.Messages(LogLevel::Error).front() : "");
}

INSTANTIATE_TEST_SUITE_P(Demos, DepthBlurGroundTruthTest,
                         ::testing::Values(BlurDemo{"depth_of_field", false},
                                           BlurDemo{"mipmap_blur", true}),
                         [](const auto& param) { return std::string(param.param.mipmap ? "MipmapBlur" : "DepthOfField"); });

}  // namespace
}  // namespace kelvaron::testing
