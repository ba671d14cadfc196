// The depth map as the demos draw it, rendered against the simulated room: colours decoded back
// through the Turbo ramp give the true depth of what each pixel shows; the depth map and fog demos
// through their rendered judges, the full-screen effect here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "effects/ar_test_scene.hpp"
#include "effects/background_material_override.hpp"
#include "effects/depth_visualization_effect.hpp"
#include "engine/rendering/texture.hpp"
#include "evaluation/ramp_decode.hpp"
#include "support/engine_fixture.hpp"
#include "support/rendered_judge_check.hpp"

namespace kelvaron::testing {
namespace {

class DepthMapRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

TEST_F(DepthMapRender, EffectDecodesToTheTrueDepth) {
  ArTestScene scene({180, 390}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  LogCapture log;
  const Vec3 from(0.2f, 1.4f, -0.8f), to(0.3f, 0.5f, 2.6f);
  scene.runtime->SetCameraPose({from, math::LookRotation(to - from)});
  scene.runtime->Update(1.0 / 30.0);

  auto* effect = scene.camera->GetObject().AddComponent<DepthVisualizationEffect>();
  effect->RampTexture = scene.engine.GetAssets().Load<Texture2D>("textures/turbo_ramp.png");
  ASSERT_TRUE(effect->RampTexture);
  effect->MaximumVisualizationDistance = 6.0f;
  const float nearM = 0.0f, rangeM = 6.0f;
  const Image8 image = scene.Render(2);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);

  const auto& frame = scene.runtime->CurrentFrame();
  std::vector<float> errors;
  for (int y = 4; y < image.height; y += 6)
    for (int x = 4; x < image.width; x += 6) {
      const vimbra::SurfaceSample truth = frame.TrueSurfaceAtScreenPixel(x, y);
      // The far end of the background's ramp fades back to the camera image.
      if (!truth.hit || truth.depth > nearM + 0.8f * rangeM) continue;
      const int row = image.height - 1 - y;
      const auto at = evaluation::DecodeTurboRamp({image.At(x, row, 0), image.At(x, row, 1), image.At(x, row, 2)},
                                                  255.0f);
      const float decoded = nearM + *at * rangeM;
      errors.push_back(std::abs(decoded - truth.depth) / truth.depth);
    }
  ASSERT_GT(errors.size(), 500u);
  std::sort(errors.begin(), errors.end());
  EXPECT_LT(errors[errors.size() / 2], 0.02f);
  // Depth edges are where the smoothed sensor image and the truth part ways.
  EXPECT_LT(errors[errors.size() * 95 / 100], 0.05f);
}

class DepthBackgroundDemos : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

// The depth map decoded to the true depth at the end of its sweep; the fog's share in each pixel
// as the true depth gives it.
TEST_P(DepthBackgroundDemos, RenderedJudgeHoldsUnderEverySensorProfile) {
  for (const char* sensor : {"ideal", "phone"}) {
    SCOPED_TRACE(sensor);
    ExpectRenderedJudgeHolds(GetParam(), sensor);
  }
}

INSTANTIATE_TEST_SUITE_P(Demos, DepthBackgroundDemos, ::testing::Values("depth_map", "fog"));

}  // namespace
}  // namespace kelvaron::testing

namespace kelvaron::testing {
namespace {

TEST(DepthVisualisationWithoutShader, PassesTheImageThroughAndSaysWhyOnce) {
  if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  ArTestScene scene({96, 208}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  const Image8 plain = scene.Render(2);
  TempDir empty;  // an asset root without the shader
  scene.engine.GetAssets().SetRoot(empty.Path());
  LogCapture log;
  auto* effect = scene.camera->GetObject().AddComponent<DepthVisualizationEffect>();
  const Image8 image = scene.Render(3);
  EXPECT_EQ(effect->GetMaterial(), nullptr);
  EXPECT_EQ(log.Count("Hidden/DepthVisualisationEffect."), 1);
  int differing = 0;
  for (int y = 0; y < image.height; y += 8)
    for (int x = 0; x < image.width; x += 8) differing += std::abs(image.At(x, y, 0) - plain.At(x, y, 0)) > 8;
  EXPECT_EQ(differing, 0);
}

TEST(BackgroundOverride, SwapsTheBackgroundMaterialForTheDemoAndGivesItBack) {
  if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  ArTestScene scene({96, 208}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  scene.Render();
  const auto original = scene.background->SharedMaterialPtr();
  auto fog = std::make_shared<Material>(Shader::Find("Kelvaron/BackgroundToFog"));
  SceneObject* o = scene.engine.CreateObject("Fog");
  o->AddComponent<BackgroundMaterialOverride>()->BackgroundMaterial = fog;
  scene.Render();
  EXPECT_EQ(scene.background->SharedMaterialPtr(), fog);
  EXPECT_EQ(fog->GetFloat("_ShowColorOnly"), 0.0f);
  scene.engine.Destroy(o);
  scene.Render();
  EXPECT_EQ(scene.background->SharedMaterialPtr(), original);
  EXPECT_EQ(fog->GetFloat("_ShowColorOnly"), 1.0f);
}

}  // namespace
}  // namespace kelvaron::testing
