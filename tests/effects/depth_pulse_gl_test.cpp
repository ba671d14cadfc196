// The depth pulse over the simulated room: the sweep's timing and its end, the grid that waits for
// real depth, and the lit band drawn where the room's true depth meets the pulse depth, in portrait
// and landscape.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effects/depth_pulse_effect.hpp"
#include "engine/engine.hpp"
#include "engine/scene_object.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/shader.hpp"
#include "engine/rendering/texture.hpp"
#include "interaction/ar_physics_scene.hpp"
#include "support/rendered_judge_check.hpp"

namespace kelvaron::testing {
namespace {

class DepthPulseTest : public ::testing::TestWithParam<OrientedScreen> {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
    scene = std::make_unique<ArPhysicsScene>(GetParam().size, GetParam().orientation);
    ASSERT_TRUE(scene->runtime) << scene->error;
    SceneObject* object = scene->engine.CreateObject("Depth Pulse");
    object->SetActive(false);
    object->AddComponent<MeshFilter>();
    renderer = object->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(std::make_shared<Material>(Shader::Find("Kelvaron/DepthPulse")));
    renderer->SetEnabled(false);
    pulse = object->AddComponent<DepthPulseEffect>();
    object->SetActive(true);
    scene->View({0.0f, 1.45f, -0.9f}, {0.2f, 0.7f, 2.5f});
  }
  std::unique_ptr<ArPhysicsScene> scene;
  MeshRenderer* renderer = nullptr;
  DepthPulseEffect* pulse = nullptr;
};

TEST_P(DepthPulseTest, SweepsOutAndBackInItsDurationAndHidesAtTheEnd) {
  // A short sweep keeps the test quick: halfway at half the duration, at the end after all of it.
  pulse->PulseDurationS = 0.5f;
  scene->Step(2);
  pulse->StartPulseToHorizon();
  EXPECT_TRUE(renderer->Enabled());
  scene->Step(8);  // 8 of the sweep's 15 frames
  EXPECT_NEAR(pulse->PulseDepth(), 7.0f * 8.0f / 15.0f, 1e-3f);
  EXPECT_TRUE(renderer->Enabled());
  scene->Step(8);
  EXPECT_EQ(pulse->PulseDepth(), 7.0f);
  EXPECT_FALSE(renderer->Enabled());

  // Back from halfway: the same duration over the shorter distance.
  pulse->StartPulseToCamera();
  scene->Step(8);
  const float partway = 7.0f - 7.0f * 8.0f / 15.0f;
  EXPECT_NEAR(pulse->PulseDepth(), partway, 1e-3f);
  pulse->StartPulseToHorizon();  // a new sweep replaces the running one, from where it is
  EXPECT_NEAR(pulse->PulseDepth(), partway, 1e-3f);
  scene->Step(1);
  EXPECT_NEAR(pulse->PulseDepth(), partway + (7.0f - partway) / 15.0f, 1e-3f);
  scene->Step(4);
  pulse->StartPulseToCamera();
  scene->Step(16);
  EXPECT_EQ(pulse->PulseDepth(), 0.0f);
  EXPECT_FALSE(renderer->Enabled());

  pulse->PulseDurationS = 0.0f;  // no duration: at the target in the next frame, not a division by 0
  pulse->StartPulseToHorizon();
  scene->Step(2);
  EXPECT_EQ(pulse->PulseDepth(), pulse->MaximumPulseDepth);
  EXPECT_FALSE(renderer->Enabled());
}

TEST(DepthPulseSweep, DefaultsPassHalfwayAfterHalfTheDurationAndEndAtTheMaximumAndGoAgain) {
  // The default sweep, on an engine without a world: 3.5 m after 2.5 s, 7 m after 5 s.
  Engine engine;
  engine.CreateScene("pulse");
  SceneObject* object = engine.CreateObject("Depth Pulse");
  auto* renderer = object->AddComponent<MeshRenderer>();
  auto* pulse = object->AddComponent<DepthPulseEffect>();
  engine.Step(1.0f / 30.0f);
  pulse->StartPulseToHorizon();
  for (int i = 0; i < 75; ++i) engine.Step(1.0f / 30.0f);
  EXPECT_NEAR(pulse->PulseDepth(), 3.5f, 1e-3f);
  for (int i = 0; i < 76; ++i) engine.Step(1.0f / 30.0f);
  EXPECT_EQ(pulse->PulseDepth(), 7.0f);
  EXPECT_FALSE(renderer->Enabled());

  // Pressed again at the horizon: a new pulse goes out from the camera.
  pulse->StartPulseToHorizon();
  EXPECT_EQ(pulse->PulseDepth(), 0.0f);
  for (int i = 0; i < 75; ++i) engine.Step(1.0f / 30.0f);
  EXPECT_NEAR(pulse->PulseDepth(), 3.5f, 1e-3f);
  EXPECT_TRUE(renderer->Enabled());
}

TEST_P(DepthPulseTest, GridWaitsForRealDepthThenHasOneVertexPerDepthPixel) {
  EXPECT_FALSE(pulse->Initialized());
  scene->Step(3);
  ASSERT_TRUE(pulse->Initialized());
  const Texture2D& depth = *pulse->DepthTexture();
  ASSERT_EQ(depth.Width(), 160);
  ASSERT_EQ(depth.Height(), 120);
  EXPECT_EQ(pulse->GridMesh()->VertexCount(), 19200);
  EXPECT_EQ(DepthPulseEffect::GenerateTriangles(160, 120).size(), 113526u);
  EXPECT_EQ(pulse->GetComponent<MeshFilter>()->GetMesh(), pulse->GridMesh().get());
}

TEST_P(DepthPulseTest, BandLightsTheTrueSurfacesAtThePulseDepth) {
  scene->Step(3);
  scene->background->SetEnabled(true);
  const Image8 before = scene->Render();
  // Sweep until the pulse is at the median true depth of the view, so the band crosses it.
  std::vector<float> depths;
  for (int y = 0; y < before.height; y += 9)
    for (int x = 0; x < before.width; x += 9)
      if (const auto t = scene->Frame().TrueSurfaceAtScreenPixel(x, y); t.hit) depths.push_back(t.depth);
  ASSERT_FALSE(depths.empty());
  std::nth_element(depths.begin(), depths.begin() + depths.size() / 2, depths.end());
  const float median = depths[depths.size() / 2];
  pulse->PulseDurationS = 1.0f;  // a few frames to get there
  pulse->StartPulseToHorizon();
  while (pulse->PulseDepth() < median) scene->Step();
  const float depth = pulse->PulseDepth();  // what the next frame's shader receives
  const Image8 lit = scene->Render();
  const auto& frame = scene->Frame();
  int inBand = 0, inBandLit = 0, far = 0, farLit = 0;
  for (int y = 2; y < lit.height - 2; y += 5)
    for (int x = 2; x < lit.width - 2; x += 5) {
      const auto truth = frame.TrueSurfaceAtScreenPixel(x, lit.height - 1 - y);
      if (!truth.hit) continue;
      const int gain = (lit.At(x, y, 0) + lit.At(x, y, 1) + lit.At(x, y, 2)) -
                       (before.At(x, y, 0) + before.At(x, y, 1) + before.At(x, y, 2));
      const float behind = depth - truth.depth;  // the band trails the pulse front
      if (behind > 0.03f && behind < 0.12f) {
        ++inBand;
        inBandLit += gain > 60;
      } else if (std::abs(behind) > 0.6f) {
        ++far;
        farLit += gain > 60;
      }
    }
  ASSERT_GT(inBand, 30) << "pulse at " << depth << ", " << far << " far samples";
  EXPECT_GE(inBandLit, 0.85 * inBand) << inBandLit << " of " << inBand;
  EXPECT_LE(farLit, 0.03 * far) << farLit << " of " << far;
}

// The intro's pulse through its rendered judge, halfway along the room's camera path, under each
// sensor profile.
TEST(DepthPulseJudge, BandLightsTheTrueSurfacesUnderEverySensorProfile) {
  if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  for (const char* sensor : {"ideal", "phone"}) {
    SCOPED_TRACE(sensor);
    ExpectRenderedJudgeHolds("intro", sensor);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, DepthPulseTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return ScreenName(info.param); });

}  // namespace
}  // namespace kelvaron::testing
