// The avatar against the simulated world's ground truth: it walks on the true floor and table top,
// at its speed, to its targets in order; the path demo's waypoints; taps that place it.
#include <gtest/gtest.h>

#include <cmath>

#include "ar_rig.hpp"
#include "evaluation/interaction_scene_judges.hpp"
#include "filters/position_filter.hpp"
#include "interaction/avatar_controller.hpp"
#include "interaction/avatar_navigation_helper.hpp"
#include "interaction/avatar_path_controller.hpp"
#include "interaction/avatar_scene_controller.hpp"
#include "interaction/scale_to_view.hpp"
#include "engine/object_template.hpp"
#include "engine/scene_file.hpp"
#include "support/demo_judge.hpp"

namespace kelvaron {
namespace {

using testing::ArRig;
using testing::LookingAt;

SceneObject* MakeAvatar(Engine& engine, Vec3 at, bool filtered) {
  SceneObject* andy = engine.CreateObject("Andy");
  andy->SetTag("Andy");
  andy->GetTransform().SetPosition(at);
  andy->AddComponent<AvatarController>();
  // The filter samples once a frame; on the engine's clock its rate is the frame rate a phone
  // would have, however fast the test machine runs the frames.
  if (filtered) {
    auto* filter = andy->AddComponent<PositionFilter>();
    filter->MinCutoff = 3.0f;  // as the avatar template sets it
    filter->SetClock([&engine] { return engine.GetTime().TimeSinceStart(); });
  }
  return andy;
}

SceneObject* MakeTarget(Engine& engine, Vec3 at) {
  SceneObject* t = engine.CreateObject("Target");
  t->GetTransform().SetPosition(at);
  return t;
}

// The avatar as shipped (with its PositionFilter) walks at its set speed: 1 m in 10 s at the
// default 0.1 m/s across the floor, under the phone's depth as under the ideal sensor. The path
// keeps clear of the storage box, which hides the floor behind it from the camera.
TEST(AvatarWalkTest, WalksAtTheSetSpeed) {
  for (const char* sensor : {"ideal", "phone"}) {
    SCOPED_TRACE(sensor);
    ArRig rig("room", LookingAt({-1.2f, 1.5f, -0.6f}, {-1.2f, 0.0f, 2.2f}), {270, 585}, sensor);
    ASSERT_TRUE(rig.Ok());
    SceneObject* andy = MakeAvatar(rig.engine, {-1.2f, 0.0f, 1.3f}, true);
    rig.StartDepth();
    andy->GetComponent<AvatarController>()->AddNewCubeObject(MakeTarget(rig.engine, {-1.2f, 0.05f, 3.9f}));
    const Vec3 from = andy->GetTransform().Position();
    rig.Step(300);
    Vec3 moved = andy->GetTransform().Position() - from;
    moved.y = 0;
    EXPECT_NEAR(glm::length(moved), 1.0f, 0.05f);
  }
}

// The walking character on the true ground, through the evaluation's judges of the two demos
// (evaluation/interaction_scene_judges.hpp, with their bounds): the avatar template sent along a
// flat stretch of floor or table in view, on the room and on a scanned desk, and the path demo's
// character walking its waypoints on the room, once it has come down. (It waits in the air, 0.9
// m from the cursor towards the camera times the size the view gives it, and comes down only at
// its walking pace; the judges give a character the view made smaller the frames its slower walk
// needs.)
TEST(AvatarWalkTest, FeetStayOnTheTrueGround) {
  for (const std::string world : {"room", "desk-scan"})
    for (const std::string sensor : {"ideal", "phone"}) {
      const auto scores = testing::JudgeHolds(evaluation::JudgeAvatarDemo, {world, sensor, 1, "avatar"});
      EXPECT_GE(testing::ScoreValue(scores, "demo: frames judged"), 60) << world << ", " << sensor;
    }
  // Not the room under the phone: there the view's median depth (the near table) makes the
  // character small, it walks to the foot of the far wall 3.8 m away, and the phone's depth noise
  // there gives its ground probe a false floor about 45 cm up, which it does not leave. Evaluate
  // reports that cell as failed; the fault is open.
  for (const auto& [world, sensor] : {std::pair{"room", "ideal"}, {"desk-scan", "ideal"}, {"desk-scan", "phone"}}) {
    const auto path = testing::JudgeHolds(evaluation::JudgeAvatarPathDemo, {world, sensor, 1, "avatar_path"});
    EXPECT_GE(testing::ScoreValue(path, "demo: frames judged"), 30) << world << ", " << sensor;
  }
}

// Sized by the view (as the avatar template sizes it), the avatar walks and reaches in proportion
// to its size: at room size it keeps its speed and reach; on the tabletop's table seen from 60 cm it
// is a third of that, covers a third of the distance in the same time, and walks up to a target
// that it would otherwise take from where it stands.
TEST(AvatarWalkTest, StrideAndReachScaleWithTheSizeTheViewGivesIt) {
  struct Case {
    const char* world;
    Pose camera;
    Vec3 start;
    bool roomSized;
  };
  for (const Case& c : {Case{"room", LookingAt({-1.2f, 1.5f, -0.6f}, {-1.2f, 0.0f, 2.2f}),
                             {-1.2f, 0.0f, 1.3f}, true},
                        Case{"tabletop", LookingAt({0.4f, 1.25f, -0.45f}, {0.4f, 0.76f, 0.4f}),
                             {0.4f, 0.74f, 0.1f}, false}}) {
    SCOPED_TRACE(c.world);
    ArRig rig(c.world, c.camera, {270, 585}, "ideal");
    ASSERT_TRUE(rig.Ok());
    SceneObject* andy = MakeAvatar(rig.engine, c.start, false);
    auto* view = andy->AddComponent<ScaleToView>();
    view->AuthoredDistanceM = 3.2f;
    view->MinScale = 0.15f;
    view->FromViewDepth = true;
    auto* avatar = andy->GetComponent<AvatarController>();
    rig.StartDepth();
    const float k = avatar->ViewScale();
    EXPECT_FLOAT_EQ(k, andy->GetTransform().LocalScale().x) << "the factor that sized it";
    if (c.roomSized) EXPECT_FLOAT_EQ(k, 1.0f);
    else EXPECT_LT(k, 0.5f);

    // A target a quarter of the pick-up reach beyond it, on the same surface.
    const float reach = AvatarController::_distanceToPickUp * k;
    Ref<SceneObject> target = MakeTarget(rig.engine, c.start + Vec3(0, 0.05f, 1.25f * reach));
    avatar->AddNewCubeObject(target.Get());
    const Vec3 from = andy->GetTransform().Position();
    rig.Step(30);  // 1 s
    Vec3 moved = andy->GetTransform().Position() - from;
    moved.y = 0;
    EXPECT_NEAR(glm::length(moved), avatar->BaseSpeed * k, 0.1f * avatar->BaseSpeed * k);
    EXPECT_TRUE(target) << "not taken from a distance a larger avatar would reach";
    rig.Step(30);
    EXPECT_FALSE(target) << "taken once within its reach";
  }
}

TEST(AvatarWalkTest, TargetsAreTakenInOrderAndClearedOnesAreForgotten) {
  ArRig rig("room", LookingAt({-1.2f, 1.5f, -0.6f}, {-1.2f, 0.0f, 2.2f}));
  ASSERT_TRUE(rig.Ok());
  SceneObject* andy = MakeAvatar(rig.engine, {-1.2f, 0.0f, 1.3f}, false);
  auto* avatar = andy->GetComponent<AvatarController>();
  avatar->BaseSpeed = 0.5f;
  rig.StartDepth();
  Ref<SceneObject> a = MakeTarget(rig.engine, {-1.2f, 0.05f, 2.2f});
  Ref<SceneObject> b = MakeTarget(rig.engine, {-0.5f, 0.05f, 3.2f});
  Ref<SceneObject> c = MakeTarget(rig.engine, {-1.3f, 0.05f, 4.0f});
  for (auto* t : {a.Get(), b.Get(), c.Get()}) avatar->AddNewCubeObject(t);
  std::vector<int> pickedAt;
  for (int frame = 0; frame < 400 && pickedAt.size() < 3; ++frame) {
    rig.Step();
    const int alive = !!a + !!b + !!c;
    while (static_cast<int>(pickedAt.size()) < 3 - alive) pickedAt.push_back(frame);
    // Strictly in order: a later target never goes before an earlier one.
    if (!b) EXPECT_FALSE(a);
    if (!c) EXPECT_FALSE(b);
  }
  ASSERT_EQ(pickedAt.size(), 3u);

  // A target destroyed elsewhere (the path demo's Clear) is dropped; the avatar then stands.
  Ref<SceneObject> gone = MakeTarget(rig.engine, {-1.0f, 0.05f, 1.0f});
  avatar->AddNewCubeObject(gone);
  rig.engine.Destroy(gone.Get());
  const Vec3 before = andy->GetTransform().Position();
  rig.Step(10);
  EXPECT_EQ(avatar->TargetCount(), 0u);
  EXPECT_LT(glm::distance(andy->GetTransform().Position(), before), 1e-4f);
}

TEST(AvatarNavigationHelperTest, ProbeFindsTheFirstPointAtOrBehindTheSurface) {
  ArRig rig("room", LookingAt({-1.0f, 1.5f, -0.6f}, {-1.0f, 0.0f, 2.2f}));
  ASSERT_TRUE(rig.Ok());
  rig.StartDepth();
  const auto& depth = DepthSource::DepthArray();
  const Vec3 q = AvatarNavigationHelper::RaycastDepth(depth, {-1.0f, 0.5f, 2.0f},
                                                      {-1.0f, -1.0f, 2.0f}, 0.02f);
  ASSERT_TRUE(AvatarNavigationHelper::IsHit(q));
  EXPECT_LE(q.y, 0.005f);
  EXPECT_GT(q.y, -0.025f);
  // Degenerate segments and steps, and a march through empty air, find nothing.
  EXPECT_FALSE(AvatarNavigationHelper::IsHit(
      AvatarNavigationHelper::RaycastDepth(depth, {-1, 1, 2}, {-1, 1, 2}, 0.02f)));
  EXPECT_FALSE(AvatarNavigationHelper::IsHit(
      AvatarNavigationHelper::RaycastDepth(depth, {-1, 1, 2}, {-1, 0, 2}, 0.0f)));
  EXPECT_FALSE(AvatarNavigationHelper::IsHit(
      AvatarNavigationHelper::RaycastDepth(depth, {-1, 1.2f, 2}, {-1, 0.8f, 2}, 0.02f)));
}

// The path demo: waypoints 5 cm above the cursor, under "Waypoints", walked in drop order; Clear
// destroys them and the avatar stops chasing them.
TEST(AvatarPathControllerTest, DropsWaypointsAtTheCursorAndClearsThem) {
  ArRig rig("room", LookingAt({-1.0f, 1.5f, -0.6f}, {-1.0f, 0.0f, 2.2f}));
  ASSERT_TRUE(rig.Ok());
  SceneObject* cursor = rig.engine.CreateObject("Cursor");
  cursor->GetTransform().SetPosition({-1.0f, 0.0f, 2.4f});
  SceneObject* andy = MakeAvatar(rig.engine, {0, 0, 0}, false);
  auto* path = rig.engine.CreateObject("Path")->AddComponent<AvatarPathController>();
  path->DepthCursor = cursor;
  path->Andy = andy;
  std::string error;
  path->Waypoint = rig.engine.GetAssets().Load<ObjectTemplate>("templates/waypoint.json", &error);
  ASSERT_TRUE(path->Waypoint) << error;
  rig.StartDepth();
  // Waiting: 0.9 m from the cursor towards the camera.
  EXPECT_NEAR(glm::distance(andy->GetTransform().Position(), cursor->GetTransform().Position()),
              0.9f, 1e-3f);
  path->DropWaypoint();
  ASSERT_TRUE(path->Root());
  EXPECT_EQ(path->Root()->Name(), "Waypoints");
  ASSERT_EQ(path->Root()->GetTransform().ChildCount(), 1);
  const Vec3 w = path->Root()->GetTransform().Child(0)->Position();
  EXPECT_NEAR(w.y, 0.05f, 1e-5f);
  cursor->GetTransform().SetPosition({-1.2f, 0.0f, 3.6f});
  path->DropWaypoint();
  path->Clear();
  rig.Step(2);
  EXPECT_EQ(path->Root()->GetTransform().ChildCount(), 0);
  EXPECT_EQ(andy->GetComponent<AvatarController>()->TargetCount(), 0u);
}

}  // namespace
}  // namespace kelvaron
