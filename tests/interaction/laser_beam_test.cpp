// The laser beam against the simulated world's ground truth: its normal estimate, where it bounces
// and where it goes from there (the evaluation's judge of the demo); its states, requests and limits; a head behind the camera; a
// surface whose shape the depth cannot tell.
#include "interaction/laser_beam.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "depth/depth_source.hpp"
#include "engine/rendering/line_renderer.hpp"
#include "engine/ui/canvas_group.hpp"
#include "evaluation/interaction_scene_judges.hpp"
#include "interaction_rig.hpp"
#include "support/demo_judge.hpp"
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
  LaserNormalTest() : LaserTest(RigOptions{.orientation = GetParam()}) {}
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

// The laser demo fired at nine surfaces of the view halfway along the world's path, the camera
// following the beam (evaluation/interaction_scene_judges.hpp, with the evaluation's bounds): its
// bounces lie on the true surfaces seen through them and the leg after the first bounce leaves as
// the bounce rule sends it off the true surface, on the room and on a scanned desk. Most beams
// bounce: a beam that finds no depth at its aim or never reaches a surface would leave the
// judge nothing to hold.
TEST(LaserGroundTruth, BouncesLieOnTheTrueSurfaces) {
  for (const std::string world : {"room", "desk-scan"})
    for (const std::string sensor : {"ideal", "phone"}) {
      const auto scores = testing::JudgeHolds(evaluation::JudgeLaserDemo, {world, sensor, 1, "laser"});
      EXPECT_GE(testing::ScoreValue(scores, "demo: shots that bounced"), 6) << world << ", " << sensor;
      // On the room the beams bounce on in view: its second bounces and the legs between are held.
      if (world == "room") EXPECT_GE(testing::ScoreValue(scores, "demo: second bounces"), 3) << sensor;
    }
}

// Shoot() in frame n: the fire frame is n + 1 (the line's first two points), the first advance
// n + 2; a second Shoot() in the same frame changes nothing; Shoot() in flight starts over from
// the camera with no markers; Reset() while inactive only hides the balloon.
TEST_F(LaserTest, RequestsTakeEffectAtTheNextFrame) {
  rig.HoldCamera({1.15479f, 0.866646f, 1.37899f}, {-2.2331f, 0.886423f, 2.06887f});
  rig.Frames(3);
  laser->Shoot();
  laser->Shoot();
  EXPECT_FALSE(laser->HasLaserBeenTriggered());
  rig.Step();
  EXPECT_EQ(laser->CurrentState(), State::Fire);
  EXPECT_TRUE(laser->HasLaserBeenTriggered());
  const Vec3 eye = rig.camera->GetTransform().Position();
  EXPECT_LT(glm::length(laser->StartPosition() - (eye + Vec3(0, -0.1f, 0))), 1e-4f);
  EXPECT_NEAR(glm::length(laser->HeadPosition() - laser->StartPosition()), 0.1f, 1e-4f);
  ASSERT_EQ(laser->Line()->PositionCount(), 2);
  const Vec3 head = laser->HeadPosition();
  rig.Step();
  EXPECT_EQ(laser->CurrentState(), State::Update);
  EXPECT_NEAR(glm::length(laser->HeadPosition() - head), 0.75f / 30.0f, 1e-3f);

  for (int i = 0; i < 300 && laser->Markers().empty(); ++i) rig.Step();
  ASSERT_FALSE(laser->Markers().empty());
  laser->Shoot();
  rig.Step();
  EXPECT_EQ(laser->CurrentState(), State::Fire);
  EXPECT_TRUE(laser->Markers().empty());
  EXPECT_EQ(laser->Line()->PositionCount(), 2);
  EXPECT_NEAR(glm::length(laser->HeadPosition() - laser->StartPosition()), 0.1f, 1e-4f);

  laser->Reset();
  rig.Step();
  EXPECT_EQ(laser->CurrentState(), State::Inactive);
  EXPECT_EQ(laser->Line()->PositionCount(), 0);
  balloon->GetComponent<CanvasGroup>()->Alpha = 1;
  laser->Reset();
  rig.Frames(20);
  EXPECT_EQ(BalloonAlpha(), 0.0f);
  EXPECT_EQ(laser->CurrentState(), State::Inactive);
}

TEST_F(LaserTest, NoDepthAtTheAimPointDoesNotFire) {
  rig.runtime->SetDepthModeSupported(false);
  rig.Frames(3);
  laser->Shoot();
  rig.Step();
  EXPECT_EQ(laser->CurrentState(), State::Fire);
  rig.Step();
  EXPECT_EQ(laser->CurrentState(), State::Inactive);
  EXPECT_EQ(laser->Line()->PositionCount(), 0);
  EXPECT_TRUE(laser->Markers().empty());
}

// A head behind the camera projects, mirrored, back onto the screen; it is off screen all the
// same: the beam pauses with the balloon up, and ends (balloon gone) when its lifetime is over.
TEST_F(LaserTest, HeadBehindTheCameraIsOffScreen) {
  laser->MaxLifetimeS = 4;
  rig.HoldCamera({0, 1.3f, 0}, {0, 1.3f, 5.5f});
  rig.Frames(3);
  laser->Shoot();
  rig.Frames(30);
  ASSERT_EQ(laser->CurrentState(), State::Update);
  // The camera steps forward past the head: the head is now 1.5 m behind it, near its axis.
  const Vec3 head = laser->HeadPosition();
  rig.HoldCamera({0, 1.25f, head.z + 1.5f}, {0, 1.25f, 5.5f});
  rig.Step();
  ASSERT_LT(rig.camera->WorldToScreenPoint(laser->HeadPosition()).z, 0);
  const Vec3 mirrored = rig.camera->WorldToScreenPoint(laser->HeadPosition());
  const Vec2 screen = rig.engine.GetInput().ScreenSize();
  ASSERT_TRUE(mirrored.x > 0 && mirrored.x < screen.x && mirrored.y > 0 && mirrored.y < screen.y)
      << "the case in question: mirrored onto the screen";
  rig.Frames(20);
  EXPECT_EQ(laser->CurrentState(), State::OutOfScreen);
  EXPECT_GT(BalloonAlpha(), 0.9f);
  EXPECT_TRUE(laser->Markers().empty()) << "nothing behind the camera is tested";
  for (int i = 0; i < 150 && laser->HasLaserBeenTriggered(); ++i) rig.Step();
  EXPECT_EQ(laser->CurrentState(), State::Inactive) << "the lifetime ends the beam";
  rig.Frames(20);
  EXPECT_EQ(BalloonAlpha(), 0.0f);
}

// The line keeps its corners and the head, whatever the flight's length; the beam ends at its
// length limit.
TEST_F(LaserTest, LineAndFlightAreBounded) {
  laser->MaxLengthM = 1.5f;
  rig.HoldCamera({0, 1.3f, 0}, {0, 1.3f, 5.5f});
  rig.Frames(3);
  laser->Shoot();
  rig.Step();
  int frames = 0;
  std::size_t longest = 0;
  for (; frames < 200 && laser->CurrentState() != State::Inactive; ++frames) {
    rig.Step();
    longest = std::max(longest, laser->Line()->Positions.size());
    EXPECT_EQ(laser->Line()->Positions.size(), laser->Markers().size() + 2 * laser->HasLaserBeenTriggered());
  }
  EXPECT_EQ(laser->CurrentState(), State::Inactive);
  EXPECT_NEAR(frames, 1.5f / 0.75f * 30, 3);
  EXPECT_EQ(longest, 2u) << "a straight flight is one segment";
}

}  // namespace
}  // namespace kelvaron

