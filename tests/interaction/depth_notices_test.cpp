// The depth quality notices in the simulated room: the move-object warning over the dark
// television screen (which gives the sensor no depth) and its dismissal over a bright wall; the
// notice when the device cannot compute depth at all.
#include <gtest/gtest.h>

#include "ar_rig.hpp"
#include "depth/depth_region_confidence_warnings_manager.hpp"
#include "depth/notice_helper.hpp"
#include "depth/utilities.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/ui/canvas_group.hpp"

namespace kelvaron {
namespace {

using testing::ArRig;
using testing::LookingAt;

SceneObject* MakeBox(Engine& engine, Vec3 at) {
  SceneObject* box = engine.CreateObject("Model");
  box->SetActive(false);  // the filter makes its mesh when created: set the primitive first
  box->GetTransform().SetPosition(at);
  box->GetTransform().SetLocalScale(Vec3(0.3f));
  box->AddComponent<MeshFilter>()->Primitive = "Cube";
  box->AddComponent<MeshRenderer>();
  box->AddComponent<BoxCollider>();
  box->SetActive(true);
  return box;
}

TEST(DepthNoticesTest, WarningShowsJustAfterFiveSecondsOverADarkSurfaceAndGoesOnGoodDepth) {
  // The television's screen is darker than the sensor can measure.
  ArRig rig("room", LookingAt({-0.6f, 1.35f, 3.6f}, {-0.6f, 1.35f, 5.46f}));
  ASSERT_TRUE(rig.Ok());
  SceneObject* warning = rig.engine.CreateObject("WarningNotification");
  auto* group = warning->AddComponent<CanvasGroup>();
  group->Alpha = 0.0f;
  auto* manager =
      rig.engine.CreateObject("Viewer")->AddComponent<DepthRegionConfidenceWarningsManager>();
  SceneObject* model = MakeBox(rig.engine, {-0.6f, 1.35f, 5.2f});
  rig.StartDepth();

  const double start = rig.engine.GetTime().TimeSinceStart();
  double shownAt = -1;
  for (int frame = 0; frame < 240 && shownAt < 0; ++frame) {
    manager->UpdateState(model, true);
    if (manager->State() == OcclusionState::SHOW_MOVE_OBJECT)
      shownAt = rig.engine.GetTime().TimeSinceStart() - start;
    rig.Step();
  }
  ASSERT_GT(shownAt, 0) << "the warning never showed";
  EXPECT_GT(shownAt, 5.0);
  EXPECT_LT(shownAt, 5.0 + 3.0 / 30.0);
  rig.Step(10);
  EXPECT_FLOAT_EQ(group->Alpha, 1.0f);

  // Good depth: the model in front of the bright wall beside the screen.
  model->GetTransform().SetPosition({0.9f, 1.0f, 5.2f});
  rig.runtime->SetCameraPose(LookingAt({0.9f, 1.2f, 3.6f}, {0.9f, 1.0f, 5.5f}));
  for (int frame = 0; frame < 60; ++frame) {
    manager->UpdateState(model, true);
    rig.Step();
  }
  EXPECT_EQ(manager->State(), OcclusionState::NONE);
  EXPECT_FLOAT_EQ(group->Alpha, 0.0f);
}

TEST(DepthNoticesTest, DeviceWithoutDepthGetsTheWarningPanelAfterASecond) {
  ArRig rig("room", LookingAt({0, 1.4f, 0}, {0, 1, 2}));
  ASSERT_TRUE(rig.Ok());
  rig.runtime->SetDepthModeSupported(false);
  SceneObject* panel = rig.engine.CreateObject("Depth Warning");
  panel->SetActive(false);
  auto* notices = rig.engine.CreateObject("Notices")->AddComponent<NoticeHelper>();
  notices->DepthWarningPanel = panel;
  rig.Step(25);
  EXPECT_FALSE(panel->ActiveSelf());
  rig.Step(10);
  EXPECT_TRUE(panel->ActiveSelf());
}

}  // namespace
}  // namespace kelvaron
