// The "Sunbeam" and "Point Lights" demos against the room's ground truth: the sun lands half a
// metre above the true surface under the tap, and the relit image is brighter, relative to the
// plain camera image, the nearer a pixel's true surface lies to a light.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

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

// The bounds each sensor profile is judged at.
struct Bounds {
  const char* sensor;
  float sunError;    // metres between the sun and half a metre above the tapped true surface
  double bandRatio;  // least gain of a distance band over the next one out
  double farGain;    // most gain far from the point lights
  float pointTapFrom, pointTapTo;  // screen heights (fractions) where the point lights are tapped
};
// Under the phone profile the sun is placed from depth that is off by sigma = 12 mm at the tapped
// table top (2.8 m): 4 cm is 3 sigma (measured 13 mm, 10 mm ideal). The gain is judged in bands
// 0.8 m wide, many times the sensor's error within 3 m, so the falling gain holds as well as with
// ideal depth (measured bands over the next 1.67 and 1.48 for the sun, 1.46 and 1.52 for the point
// lights, 0.39 far gain; 1.55, 1.50, 1.50, 1.50 and 0.59 ideal): the ratio of 1.1 and the far gain
// of 0.8 stay, as a gain that ignored the depth would give about 1.0. The point lights start at the
// depth under the screen centre, here the far wall more than 5 m away, where the phone's depth
// thins out: it has none there, so the lights are anchored by a tap, which the demo takes only
// above its touch floor of 350 pixels, the upper part of this small screen (the nearest smooth
// surface there is the wall 6 m away; the ideal run's lower tap is ignored, so its lights stay at
// the screen centre's depth).
const Bounds kBounds[] = {Bounds{"ideal", 0.03f, 1.1, 0.8, 0.3f, 0.6f},
                          Bounds{"phone", 0.04f, 1.1, 0.8, 0.62f, 0.85f}};

// One relighting demo loaded on the room under a sensor profile and drawn for three frames, with
// taps injected and the log captured from before the load.
struct RelightingDemo {
  RelightingDemo(const std::string& sensor, const std::string& name, const std::string& world = "room",
                 ScreenOrientation orientation = ScreenOrientation::Portrait, Vec2i screen = kScreen)
      : scene(screen, orientation, world, sensor), current(scene) {
    if (!scene.runtime) return;
    scene.engine.AddSystem(&touches);
    loaded = scene.engine.LoadScene(name);
    if (loaded.empty()) scene.Render(3);
  }
  ArTestScene scene;
  CurrentRuntime current;
  TouchInjector touches;
  LogCapture log;
  std::string loaded;  // the load's error, empty when it loaded
};

// Mean brightness gain (relit over plain luminance) of the pixels whose true surface lies in
// each distance band from the nearest of `lights`; pixels near a light's glow on screen and dark
// pixels are left out.
std::array<double, 3> GainByDistance(const TrueView& truth, const Image8& relit,
                                     const Image8& plain, const std::vector<Vec3>& lights,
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
  for (const Bounds& bounds : kBounds) {
    SCOPED_TRACE(bounds.sensor);
    const std::string sensor = bounds.sensor;
    RelightingDemo demo(sensor, "sunbeam");
    ASSERT_TRUE(demo.scene.runtime) << demo.scene.error;
    ASSERT_EQ(demo.loaded, "");
    ArTestScene& scene = demo.scene;
    TouchInjector& touches = demo.touches;
    const LogCapture& log = demo.log;
    auto* sunbeam = scene.engine.FindObjectOfType<SunbeamRelightingController>();
    ASSERT_NE(sunbeam, nullptr);
    EXPECT_FALSE(sunbeam->Initialized());
    const Image8 plain = scene.Render();
    EXPECT_LT(GradientEnergy(plain, [](int, int) { return true; }), 1e12);  // a real image came out

    const TrueView truth(scene.runtime->CurrentFrame(), kScreen.x, kScreen.y);
    const Vec2i tap = truth.NearestSmoothPixel(0.3f, 0.6f);
    ASSERT_GE(tap.x, 0);
    touches.Tap(Vec2(tap) + 0.5f);
    scene.Render(2);
    ASSERT_TRUE(sunbeam->Initialized());
    const Vec3 expected = truth.At(tap.x, tap.y).point + Vec3(0, 0.5f, 0);
    EXPECT_LT(glm::distance(sunbeam->SunPosition(), expected), bounds.sunError);
    RecordProperty(sensor + "SunErrorMm",
                   std::to_string(1000 * glm::distance(sunbeam->SunPosition(), expected)));

    const Vec3 sunOnScreen = scene.camera->WorldToScreenPoint(sunbeam->SunPosition());
    const Image8 relit = scene.Render();
    const auto gain =
        GainByDistance(truth, relit, plain, {sunbeam->SunPosition()}, {Vec2(sunOnScreen)});
    RecordProperty(
        sensor + "SunGainByDistance",
        std::to_string(gain[0]) + " " + std::to_string(gain[1]) + " " + std::to_string(gain[2]));
    EXPECT_GT(gain[0], gain[1] * bounds.bandRatio) << "within 0.8 m vs up to 1.6 m";
    EXPECT_GT(gain[1], gain[2] * bounds.bandRatio) << "up to 1.6 m vs further";
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
  }
}

// The scanned desk seen from above with the phone held sideways: a tap high on the screen would
// put the sun above its top edge, so it is lowered straight towards the tapped surface until it
// shows.
TEST_F(RelightingGroundTruthTest, SunAboveTheTopOfTheScreenIsLoweredIntoView) {
  const Vec2i screen{kScreen.y, kScreen.x};
  RelightingDemo demo("ideal", "sunbeam", "desk-scan", ScreenOrientation::LandscapeLeft, screen);
  ASSERT_TRUE(demo.scene.runtime) << demo.scene.error;
  ASSERT_EQ(demo.loaded, "");
  auto* sunbeam = demo.scene.engine.FindObjectOfType<SunbeamRelightingController>();
  ASSERT_NE(sunbeam, nullptr);
  const TrueView truth(demo.scene.runtime->CurrentFrame(), screen.x, screen.y);
  const Vec3 eye = demo.scene.camera->GetTransform().Position();
  // The highest smooth surface in the middle column whose sun as made (half a metre above it,
  // nearer for a nearer surface) stands above the top of the screen.
  Vec2i tap{-1, -1};
  Vec3 surface{0.0f};
  for (float v = 0.78f; v > 0.3f && tap.x < 0; v -= 0.02f) {
    const Vec2i p = truth.NearestSmoothPixel(0.5f, v);
    if (p.x < 0) continue;
    const Vec3 point = truth.At(p.x, p.y).point;
    const float scale = std::clamp(glm::distance(point, eye) / 2.0f, 0.25f, 1.0f);
    if (demo.scene.camera->WorldToScreenPoint(point + Vec3(0, 0.5f * scale, 0)).y > 0.8f * screen.y)
      tap = p, surface = point;
  }
  ASSERT_GE(tap.x, 0) << "no surface whose sun as made would stand above the top of the screen";
  demo.touches.Tap(Vec2(tap) + 0.5f);
  demo.scene.Render(2);
  ASSERT_TRUE(sunbeam->Initialized());
  const Vec3 sun = sunbeam->SunPosition();
  // The camera moves on along its path in the frames the tap takes: a little slack.
  EXPECT_LE(demo.scene.camera->WorldToScreenPoint(sun).y, 0.85f * screen.y) << "below the top";
  EXPECT_LT(glm::length(Vec2(sun.x - surface.x, sun.z - surface.z)), 0.03f) << "straight above";
  EXPECT_GT(sun.y - surface.y, 0.01f);
}

TEST_F(RelightingGroundTruthTest, PointLightsBrightenTheRoomByTrueDistance) {
  for (const Bounds& bounds : kBounds) {
    SCOPED_TRACE(bounds.sensor);
    const std::string sensor = bounds.sensor;
    RelightingDemo demo(sensor, "point_lights");
    ASSERT_TRUE(demo.scene.runtime) << demo.scene.error;
    ASSERT_EQ(demo.loaded, "");
    ArTestScene& scene = demo.scene;
    TouchInjector& touches = demo.touches;
    const LogCapture& log = demo.log;
    auto* relight = scene.engine.FindObjectOfType<PointsRelightingController>();
    ASSERT_NE(relight, nullptr);
    // Anchored by touch on a near smooth surface, so the lights hover in the middle of the room.
    relight->SwitchMode();
    const TrueView truth(scene.runtime->CurrentFrame(), kScreen.x, kScreen.y);
    const Vec2i tap = truth.NearestSmoothPixel(bounds.pointTapFrom, bounds.pointTapTo);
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
    RecordProperty(
        sensor + "PointGainByDistance",
        std::to_string(gain[0]) + " " + std::to_string(gain[1]) + " " + std::to_string(gain[2]));
    EXPECT_GT(gain[0], gain[1] * bounds.bandRatio) << "within 0.8 m vs up to 1.6 m";
    EXPECT_GT(gain[1], gain[2] * bounds.bandRatio) << "up to 1.6 m vs further";
    EXPECT_LT(gain[2], bounds.farGain) << "far from the lights the darkness holds";
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
  }
}

}  // namespace
}  // namespace kelvaron::testing
