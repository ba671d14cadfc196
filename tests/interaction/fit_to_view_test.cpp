// Content laid out for the room, fitted to whatever the camera sees: the view's median depth
// against the true distances, content kept where it was laid out in the room, shrunk and brought
// before the camera over a table seen from close by, and objects sized by their distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ar_rig.hpp"
#include "backends/vimbra/world_tracer.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/scene_object.hpp"
#include "interaction/fit_to_view.hpp"
#include "interaction/scale_to_view.hpp"
#include "depth/view_measure.hpp"

namespace kelvaron {
namespace {

using testing::ArRig;
using testing::LookingAt;

// The room's own start view, and the tabletop world's table seen from 60 cm.
const Pose kRoomStart = LookingAt({0.0f, 1.45f, -0.9f}, {0.2f, 0.8f, 2.5f});
const Pose kTableClose = LookingAt({0.0f, 1.25f, -0.45f}, {0.0f, 0.76f, 0.4f});

SceneObject* AddCube(Engine& engine, SceneObject& parent, Vec3 at, float size) {
  SceneObject* cube = engine.CreateObject("Cube");
  cube->GetTransform().SetParent(&parent.GetTransform(), false);
  cube->GetTransform().SetLocalPosition(at);
  cube->GetTransform().SetLocalScale(Vec3(size));
  cube->AddComponent<MeshFilter>()->Primitive = "Cube";
  cube->AddComponent<MeshRenderer>();
  return cube;
}

// Content as the occlusion demo lays it out in the room: on the floor and table 2 to 4 m ahead.
FitToView* RoomContent(Engine& engine, std::vector<SceneObject*>& cubes) {
  SceneObject* root = engine.CreateObject("Virtual Objects");
  for (Vec3 at : {Vec3(0.3f, 0.45f, 3.0f), Vec3(0.3f, 0.22f, 2.25f), Vec3(-0.55f, 0.0f, 1.4f),
                  Vec3(0.66f, 0.87f, 2.5f)})
    cubes.push_back(AddCube(engine, *root, at, 0.4f));
  // One laid out behind the room's camera: it never shows.
  cubes.push_back(AddCube(engine, *root, Vec3(0.0f, 1.4f, -1.3f), 0.3f));
  return root->AddComponent<FitToView>();
}

// The median of the true distances along the camera's axis over the screen.
float TrueMedianDepth(const ArRig& rig) {
  const Camera* camera = rig.camera->GetComponent<Camera>();
  const Vec3 forward = camera->GetTransform().Forward();
  std::vector<float> depths;
  for (int j = 0; j < 24; ++j)
    for (int i = 0; i < 24; ++i) {
      const Ray ray = camera->ScreenPointToRay(
          {(i + 0.5f) / 24 * camera->PixelWidth(), (j + 0.5f) / 24 * camera->PixelHeight()});
      const auto hit = rig.runtime->Simulator().Tracer().Cast(ray.origin, ray.direction, 60.0f);
      if (hit.hit) depths.push_back(glm::dot(hit.point - ray.origin, forward));
    }
  std::nth_element(depths.begin(), depths.begin() + depths.size() / 2, depths.end());
  return depths[depths.size() / 2];
}

TEST(ViewMeasureTest, MedianDepthIsTheTrueMedianDistanceInView) {
  for (const auto& [world, pose] : {std::pair{"room", kRoomStart}, std::pair{"tabletop", kTableClose}}) {
    SCOPED_TRACE(world);
    ArRig rig(world, pose, {270, 585}, "ideal");
    ASSERT_TRUE(rig.Ok());
    EXPECT_FALSE(view_measure::MedianDepthM()) << "nothing before the hub has depth";
    rig.StartDepth();
    const auto median = view_measure::MedianDepthM();
    ASSERT_TRUE(median);
    EXPECT_NEAR(*median, TrueMedianDepth(rig), 0.1f * *median);
    const auto centre = view_measure::DepthUnderScreenUV({0.5f, 0.5f});
    ASSERT_TRUE(centre);
    EXPECT_GT(*centre, 0.2f);
  }
}

TEST(FitToViewTest, TheRoomKeepsItsLayoutAndACloseTableGetsItSmallInFront) {
  struct Case {
    const char* world;
    Pose camera;
    bool kept;
  };
  for (const Case& c : {Case{"room", kRoomStart, true}, Case{"tabletop", kTableClose, false}}) {
    SCOPED_TRACE(c.world);
    ArRig rig(c.world, c.camera, {270, 585}, "ideal");
    ASSERT_TRUE(rig.Ok());
    std::vector<SceneObject*> cubes;
    FitToView* fit = RoomContent(rig.engine, cubes);
    rig.Step();
    EXPECT_FALSE(cubes.back()->ActiveSelf()) << "behind the camera from the start";
    rig.StartDepth();
    rig.Step(2);
    ASSERT_TRUE(fit->Fitted());
    const Camera* camera = rig.camera->GetComponent<Camera>();
    EXPECT_FALSE(cubes.back()->ActiveSelf());
    int onScreen = 0;
    for (SceneObject* cube : cubes) {
      const Vec3 p = camera->WorldToScreenPoint(cube->GetTransform().Position());
      if (!cube->ActiveSelf()) continue;
      EXPECT_GT(p.z, camera->NearClipPlane + 0.5f * cube->GetTransform().LossyScale().x)
          << "nothing starts at or behind the camera";
      if (p.x > 0 && p.x < camera->PixelWidth() && p.y > 0 && p.y < camera->PixelHeight())
        ++onScreen;
    }
    EXPECT_GE(2 * onScreen, static_cast<int>(cubes.size()));
    if (c.kept) {
      EXPECT_FLOAT_EQ(fit->FittedScale(), 1.0f);
      EXPECT_EQ(cubes[0]->GetTransform().Position(), Vec3(0.3f, 0.45f, 3.0f));
    } else {
      // The table is about 0.9 m away against the room's 2.5 m: the content shrinks to match.
      const float expected = *view_measure::MedianDepthM() / fit->AuthoredDistanceM;
      EXPECT_NEAR(fit->FittedScale(), expected, 0.05f);
      EXPECT_LT(fit->FittedScale(), 0.6f);
      EXPECT_NEAR(cubes[0]->GetTransform().LossyScale().x, 0.4f * fit->FittedScale(), 1e-4f);
    }
  }
}

TEST(ScaleToViewTest, ObjectsShrinkWithTheirDistanceOnlyOutsideTheRoomsRange) {
  struct Case {
    float distance;
    float scale;
  };
  ArRig rig("room", kRoomStart);
  ASSERT_TRUE(rig.Ok());
  const Vec3 eye = kRoomStart.position, ahead = kRoomStart.Forward();
  for (const Case& c : {Case{2.0f, 1.0f}, Case{2.4f, 1.0f}, Case{0.8f, 0.4f}, Case{0.3f, 0.3f},
                        Case{6.0f, 1.5f}}) {
    SCOPED_TRACE(c.distance);
    SceneObject* object = rig.engine.CreateObject("Model");
    object->GetTransform().SetPosition(eye + ahead * c.distance);
    object->GetTransform().SetLocalScale(Vec3(0.2f, 0.1f, 0.2f));
    auto* scale = object->AddComponent<ScaleToView>();
    scale->AuthoredDistanceM = 2.0f;
    scale->MinScale = 0.3f;
    rig.Step();
    EXPECT_NEAR(object->GetTransform().LocalScale().x, 0.2f * c.scale, 1e-4f);
    EXPECT_NEAR(object->GetTransform().LocalScale().y, 0.1f * c.scale, 1e-4f);
    // A copy made from it keeps the size it was made with, not the scaled one.
    EXPECT_EQ(scale->BaseScale, Vec3(0.2f, 0.1f, 0.2f));
    rig.engine.Destroy(object);
  }
}

}  // namespace
}  // namespace kelvaron
