// The "Snow" demo against the room's ground truth: flakes fall and settle on the true surfaces
// the camera sees (the floor, the table, the sofa), and the emission toggle starts and stops them.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/log.hpp"
#include "effects/depth_effects_judge.hpp"
#include "engine/ui/toggle.hpp"
#include "evaluation/settled_flakes.hpp"
#include "interaction/depth_snow_particles_controller.hpp"

namespace kelvaron::testing {
namespace {

class SnowGroundTruthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

using evaluation::Flakes;

// Reads the position state and judges every settled flake that the camera sees
// (evaluation/settled_flakes.hpp).
Flakes JudgeFlakes(ArTestScene& scene) {
  auto flakes = evaluation::JudgeSnowFlakes(scene);
  EXPECT_TRUE(flakes) << flakes.Error();
  return flakes ? *flakes : Flakes{};
}

// Under the phone profile flakes settle on the sensed depth, which is off by 0.6 to 2.6 cm from 2
// and 4 m (growing with the distance squared, flickering from frame to frame) and which bleeds 1.5
// pixels of foreground over the background at silhouettes, where a flake can settle in the air
// beside the edge of the table or the sofa; bare and dark patches give no depth to settle on (1538
// flakes settled, 2024 ideal). Measured 96.0 % of the settled flakes in view within 5 cm of a true
// surface (98.3 % ideal), 1095 on the floor and 381 raised (1420 and 566 ideal): the bounds are
// 90 % and more than 100 on each, which flakes that fell through the surfaces or settled at the
// wrong depth would miss.
TEST_F(SnowGroundTruthTest, FlakesSettleOnTheTrueSurfacesAndTheToggleStopsNewOnes) {
  struct Bounds {
    const char* sensor;
    double onSurface;     // least share of the settled flakes in view that lie on a true surface
    int onFloor, raised;  // least flakes on the floor and on raised surfaces
  };
  for (const Bounds bounds : {Bounds{"ideal", 0.95, 100, 100}, Bounds{"phone", 0.90, 100, 100}}) {
    SCOPED_TRACE(bounds.sensor);
    const std::string sensor = bounds.sensor;
    const Vec2i screen{270, 585};
    ArTestScene scene(screen, ScreenOrientation::Portrait, "room", sensor);
    ASSERT_TRUE(scene.runtime) << scene.error;
    CurrentRuntime current(scene);
    LogCapture log;
    ASSERT_EQ(scene.engine.LoadScene("snow"), "");
    scene.Render(60);  // two seconds of snow seen from one place
    // The particle shaders' globals: the depth image's size and focal length, the camera's
    // matrices.
    const Vec4 intrinsics =
        scene.Device().Globals().GetVector(PropertyToId("_DepthIntrinsics")).value_or(Vec4(0.0f));
    const CameraIntrinsics depth = scene.runtime->CurrentFrame().DepthIntrinsics();
    EXPECT_EQ(intrinsics, Vec4(float(depth.ImageDimensions.x), float(depth.ImageDimensions.y),
                               depth.FocalLength.x, depth.FocalLength.y));
    EXPECT_EQ(
        scene.Device().Globals().GetMatrix(PropertyToId("_ParticleCameraViewProjectionMatrix")),
        std::optional<Mat4>(scene.camera->ViewProjectionMatrix()));
    const Flakes f = JudgeFlakes(scene);
    RecordProperty(sensor + "Settled", f.settled);
    RecordProperty(sensor + "SettledOnTrueSurfaceShare",
                   std::to_string(double(f.onSurface) / std::max(1, f.judged)));
    RecordProperty(sensor + "SettledOnFloor", f.onFloor);
    RecordProperty(sensor + "SettledRaised", f.raised);
    EXPECT_GT(f.falling, 1000);
    ASSERT_GT(f.judged, 1000);
    EXPECT_GE(f.onSurface, bounds.onSurface * f.judged)
        << "of " << f.judged << " settled flakes in view";
    EXPECT_GT(f.onFloor, bounds.onFloor);
    EXPECT_GT(f.raised, bounds.raised);

    auto* toggle = scene.engine.Find("SnowToggle")->GetComponent<Toggle>();
    ASSERT_TRUE(toggle->Press());
    EXPECT_FALSE(scene.engine.FindObjectOfType<DepthSnowParticlesController>()->ParticlesEnabled());
    scene.Render(150);  // longer than a falling flake lives
    const Flakes stopped = JudgeFlakes(scene);
    EXPECT_LT(stopped.falling, f.falling / 10) << "no new flakes once emission is off";
    EXPECT_GE(stopped.settled, f.settled / 2) << "settled flakes stay";
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
  }
}

}  // namespace
}  // namespace kelvaron::testing
