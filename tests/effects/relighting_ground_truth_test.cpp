// The "Sunbeam" and "Point Lights" demos against the room's ground truth: the sun lands half a
// metre above the true surface under the tap, and the relit image is brighter, relative to the
// plain camera image, the nearer a pixel's true surface lies to a light.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "core/log.hpp"
#include "effects/camera_material_effect.hpp"
#include "effects/depth_effects_judge.hpp"
#include "effects/points_relighting_controller.hpp"
#include "effects/sunbeam_relighting_controller.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron::testing {
namespace {

class RelightingGroundTruthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

const Vec2i kScreen{270, 585};

// Mean brightness gain (relit over plain luminance) of the pixels whose true surface lies in
// each distance band from the nearest of `lights`; pixels near a light's glow on screen and dark
// pixels are left out.
std::array<double, 3> GainByDistance(const TrueView& truth, const Image8& relit, const Image8& plain,
                                     const std::vector<Vec3>& lights,
                                     const std::vector<Vec2>& lightsOnScreen) {
  constexpr float kBands[4] = {0.0f, 0.8f, 1.6f, 100.0f};
  std::array<double, 3> sum{}, count{};
  for (int y = int(kScreen.y * 0.25f); y < int(kScreen.y * 0.85f); ++y)
    for (int x = 0; x < kScreen.x; ++x) {
      const auto& s = truth.At(x, y);
      const float base = Luminance(plain, x, y);
      if (!s.hit || base < 20) continue;
      bool nearGlow = false;
      for (Vec2 p : lightsOnScreen) nearGlow |= glm::distance(p, Vec2(x, y)) < 0.08f * kScreen.x;
      if (nearGlow) continue;
      float d = 1e9f;
      for (const Vec3& l : lights) d = std::min(d, glm::distance(l, s.point));
      for (int b = 0; b < 3; ++b)
        if (d >= kBands[b] && d < kBands[b + 1]) {
          sum[b] += Luminance(relit, x, y) / base;
          ++count[b];
        }
    }
  for (int b = 0; b < 3; ++b) {
    EXPECT_GT(count[b], 200) << "band " << b;
    sum[b] /= std::max(1.0, count[b]);
  }
  return sum;
}

TEST_F(RelightingGroundTruthTest, SunLandsHalfAMetreAboveTheTappedSurfaceAndLightsWhatIsNear) {
  ArTestScene scene(kScreen, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  CurrentRuntime current(scene);
  TouchInjector touches;
  scene.engine.AddSystem(&touches);
  LogCapture log;
  ASSERT_EQ(scene.engine.LoadScene("sunbeam"), "");
  scene.Render(3);
  auto* sunbeam = scene.engine.FindObjectOfType<SunbeamRelightingController>();
  ASSERT_NE(sunbeam, nullptr);
  EXPECT_FALSE(sunbeam->Initialized());
  const Image8 plain = scene.Render();
  EXPECT_LT(GradientEnergy(plain, [](int, int) { return true; }), 1e12);  // a real image came out

  const TrueView truth(scene, kScreen.x, kScreen.y);
  const Vec2i tap = truth.NearestSmoothPixel(0.3f, 0.6f);
  ASSERT_GE(tap.x, 0);
  touches.Tap(Vec2(tap) + 0.5f);
  scene.Render(2);
  ASSERT_TRUE(sunbeam->Initialized());
  const Vec3 expected = truth.At(tap.x, tap.y).point + Vec3(0, 0.5f, 0);
  EXPECT_LT(glm::distance(sunbeam->SunPosition(), expected), 0.03f);
  RecordProperty("SunErrorMm", std::to_string(1000 * glm::distance(sunbeam->SunPosition(), expected)));

  const Vec3 sunOnScreen = scene.camera->WorldToScreenPoint(sunbeam->SunPosition());
  const Image8 relit = scene.Render();
  const auto gain = GainByDistance(truth, relit, plain, {sunbeam->SunPosition()},
                                   {Vec2(sunOnScreen)});
  RecordProperty("SunGainByDistance", std::to_string(gain[0]) + " " + std::to_string(gain[1]) +
                                          " " + std::to_string(gain[2]));
  EXPECT_GT(gain[0], gain[1] * 1.1) << "within 0.8 m vs up to 1.6 m";
  EXPECT_GT(gain[1], gain[2] * 1.1) << "up to 1.6 m vs further";
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(RelightingGroundTruthTest, PointLightsBrightenTheRoomByTrueDistance) {
  ArTestScene scene(kScreen, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  CurrentRuntime current(scene);
  TouchInjector touches;
  scene.engine.AddSystem(&touches);
  LogCapture log;
  ASSERT_EQ(scene.engine.LoadScene("point_lights"), "");
  scene.Render(3);
  auto* relight = scene.engine.FindObjectOfType<PointsRelightingController>();
  ASSERT_NE(relight, nullptr);
  // Anchored by touch on a near smooth surface, so the lights hover in the middle of the room.
  relight->SwitchMode();
  const TrueView truth(scene, kScreen.x, kScreen.y);
  const Vec2i tap = truth.NearestSmoothPixel(0.3f, 0.6f);
  ASSERT_GE(tap.x, 0);
  touches.Tap(Vec2(tap) + 0.5f);
  scene.Render(2);

  const Image8 relit = scene.Render();
  // The lights as the shader saw them in that frame: screen fraction and depth back to world.
  std::vector<Vec3> lights;
  std::vector<Vec2> onScreen;
  for (int i = 0; i < 3; ++i) {
    const Vec4 p = relight->PointlightPositions()[i];
    const Vec3 screen(p.x * kScreen.x, p.y * kScreen.y, p.z);
    lights.push_back(scene.camera->ScreenToWorldPoint(screen));
    onScreen.emplace_back(screen);
  }
  scene.engine.FindObjectOfType<CameraMaterialEffect>()->SetEnabled(false);
  const Image8 plain = scene.Render();
  const auto gain = GainByDistance(truth, relit, plain, lights, onScreen);
  RecordProperty("PointGainByDistance", std::to_string(gain[0]) + " " + std::to_string(gain[1]) +
                                            " " + std::to_string(gain[2]));
  EXPECT_GT(gain[0], gain[1] * 1.1) << "within 0.8 m vs up to 1.6 m";
  EXPECT_GT(gain[1], gain[2] * 1.1) << "up to 1.6 m vs further";
  EXPECT_LT(gain[2], 0.8) << "far from the lights the darkness holds";
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace kelvaron::testing
