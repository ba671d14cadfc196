// The laser beam against the simulated room's ground truth: its normal estimate, where it bounces
// and where it goes from there; its states, requests and limits; a head behind the camera; a
// surface whose shape the depth cannot tell.
#include "interaction/laser_beam.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "depth/depth_source.hpp"
#include "engine/rendering/line_renderer.hpp"
#include "engine/ui/canvas_group.hpp"
#include "interaction_rig.hpp"
#include "ui/help_balloon_controller.hpp"

namespace kelvaron {
namespace {

using testing::InteractionRig;
using testing::RigOptions;
using State = LaserBeam::LaserState;

float AngleDegrees(const Vec3& a, const Vec3& b) {
  return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

class LaserTest : public ::testing::Test {
 protected:
  explicit LaserTest(const RigOptions& options = {}) : rig(options) {
    SceneObject* balloonObject = rig.engine.CreateObject("Laser Balloon");
    balloonObject->AddComponent<CanvasGroup>()->Alpha = 0;
    balloon = balloonObject->AddComponent<HelpBalloonController>();
    SceneObject* object = rig.engine.CreateObject("LaserBeam");
    object->SetActive(false);
    laser = object->AddComponent<LaserBeam>();
    laser->PopupMessage = balloon;
    object->SetActive(true);
  }

  float BalloonAlpha() const { return balloon->GetComponent<CanvasGroup>()->Alpha; }
  // Runs frames until the beam is in `state` (at most `limit` frames); false if it never is.
  bool RunUntil(State state, int limit) {
    for (int i = 0; i < limit; ++i) {
      rig.Step();
      if (laser->CurrentState() == state) return true;
    }
    return false;
  }

  InteractionRig rig;
  HelpBalloonController* balloon = nullptr;
  LaserBeam* laser = nullptr;
};

TEST(LaserReflect, LeansTowardsTheNormal) {
  struct Case {
    Vec3 direction, normal, expected;
  };
  const Case cases[] = {
      // Head-on into a wall facing the camera: straight back.
      {{0, 0, 1}, {0, 0, -1}, {0, 0, -1}},
      // 45 degrees onto a floor: out at about 75.4 degrees above it, not 45.
      {{0, -0.7071f, 0.7071f},
       {0, 1, 0},
       glm::normalize(Vec3(0, 1, 0) + 0.5f * Vec3(0, 0.7071f, 0.7071f))},
  };
  for (const Case& c : cases) {
    const Vec3 out = LaserBeam::Reflect(c.direction, c.normal);
    EXPECT_NEAR(glm::length(out - c.expected), 0, 1e-4f);
    EXPECT_NEAR(glm::length(out), 1, 1e-5f);
  }
  const Vec3 floor = LaserBeam::Reflect({0, -0.7071f, 0.7071f}, {0, 1, 0});
  EXPECT_NEAR(glm::degrees(std::asin(floor.y)), 75.4f, 0.1f);
}

// The estimate, turned to the world with the camera, against the true surface normal wherever
// the 9 x 9 window lies on one flat surface, in every screen orientation.
class LaserNormalTest : public LaserTest, public ::testing::WithParamInterface<ScreenOrientation> {
 protected:
  LaserNormalTest() : LaserTest(RigOptions{"room", GetParam()}) {}
};

TEST_P(LaserNormalTest, MatchesTheTrueSurface) {
  // Floor, table, back wall and shelf in view.
  rig.HoldCamera({0.4f, 1.5f, -0.5f}, {0.3f, 0.6f, 3.0f});
  rig.Frames(3);
  const Vec3 eye = rig.camera->GetTransform().Position();
  int checked = 0, within = 0;
  float worst = 0;
  for (float v = 0.1f; v < 0.95f; v += 0.05f)
    for (float u = 0.1f; u < 0.95f; u += 0.05f) {
      const vimbra::SurfaceSample truth = rig.Frame().TrueSurfaceAtScreenUv({u, v});
      if (!truth.hit) continue;
      // Only where the whole window of depth pixels sees the same plane.
      const Vec2i xy = DepthSource::DepthUVtoXY(DepthSource::ScreenToDepthUV({u, v}));
      bool flat = true;
      for (int dy = -5; dy <= 5 && flat; ++dy)
        for (int dx = -5; dx <= 5 && flat; ++dx) {
          const auto n = rig.Frame().TrueSurfaceAtDepthPixel(xy.x + dx, xy.y + dy);
          flat = n.hit && glm::dot(n.normal, truth.normal) > 0.999f &&
                 std::abs(glm::dot(n.point - truth.point, truth.normal)) < 0.01f;
        }
      if (!flat) continue;
      const Vec3 camera = LaserBeam::ComputeNormalMapFromDepthWeightedMeanGradient({u, v});
      ASSERT_TRUE(std::isfinite(camera.x)) << u << ", " << v;
      const Vec3 world = rig.camera->GetTransform().TransformDirection(camera);
      ++checked;
      const float off = AngleDegrees(world, truth.normal);
      within += off < 10.0f;
      worst = std::max(worst, off);
      EXPECT_LT(off, 20.0f) << "at " << u << ", " << v;
      EXPECT_GT(glm::dot(world, eye - truth.point), 0) << "faces the camera";
    }
  EXPECT_GT(checked, 60);
  EXPECT_GE(within, checked * 9 / 10);
  RecordProperty("WorstDegrees", std::to_string(worst));
  RecordProperty("Within10DegreesPercent", std::to_string(100 * within / checked));
}

INSTANTIATE_TEST_SUITE_P(Orientations, LaserNormalTest,
                         ::testing::Values(ScreenOrientation::Portrait,
                                           ScreenOrientation::PortraitUpsideDown,
                                           ScreenOrientation::LandscapeLeft,
                                           ScreenOrientation::LandscapeRight));

}  // namespace
}  // namespace kelvaron

