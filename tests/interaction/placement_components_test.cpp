// The small placement components: the clip-radius reveal, random scaling, the stand-alone scene
// spawner, and the measuring labels (their floor estimate by hand, and the measured distance and
// table height against the simulated room).
#include <gtest/gtest.h>

#include <limits>

#include "engine/object_template.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/ui/text.hpp"
#include "evaluation/placement_scene_judges.hpp"
#include "interaction/instantiate_prefab_here.hpp"
#include "interaction/oriented_reticle.hpp"
#include "interaction/randomize_scale_and_rotation.hpp"
#include "interaction/touch_appear.hpp"
#include "interaction/update_distance_metrics.hpp"
#include "interaction_rig.hpp"
#include "support/engine_fixture.hpp"
#include "ui/scene_switcher.hpp"

namespace kelvaron {
namespace {

class PlacementComponentsTest : public testing::EngineFixture {};

TEST_F(PlacementComponentsTest, TouchAppearClosesTheGapExponentially) {
  SceneObject* object = Create("Drop");
  auto* renderer = object->AddComponent<MeshRenderer>();
  renderer->SetSharedMaterial(std::make_shared<Material>());
  object->AddComponent<TouchAppear>();
  for (int i = 0; i < 20; ++i) engine.Step(1.0f / 60.0f);  // 1 - (1 - 1/30)^20
  EXPECT_NEAR(renderer->GetMaterial()->GetFloat("_ClipRadius"), 0.49f, 0.01f);
  EXPECT_EQ(renderer->SharedMaterial(), renderer->GetMaterial()) << "its own instance";
  for (int i = 0; i < 2000; ++i) engine.Step(1.0f / 60.0f);
  EXPECT_NEAR(renderer->GetMaterial()->GetFloat("_ClipRadius"), 1.0f, 1e-3f);
}

TEST_F(PlacementComponentsTest, RandomScaleAddsToTheScale) {
  for (float s : {1.0f, 0.5f}) {
    for (int i = 0; i < 20; ++i) {
      SceneObject* object = Create("Scaled");
      object->GetTransform().SetLocalScale(Vec3(s));
      object->GetTransform().SetRotation(math::LookRotation({1, 0, 1}));
      object->AddComponent<RandomizeScaleAndRotation>();
      Frames(1);
      const Vec3 scaled = object->GetTransform().LocalScale();
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GE(scaled[axis], 2 * s - 0.006f);
        EXPECT_LE(scaled[axis], 2 * s + 0.006f);
      }
      EXPECT_GT(
          std::abs(glm::dot(object->GetTransform().Rotation(), math::LookRotation({1, 0, 1}))),
          0.99999f);
    }
  }
}

class SpawnerTest : public testing::EngineFixture {
 protected:
  SpawnerTest() {
    UseTempAssets();
    files.Write("templates/rig.json", R"({"object": {"name": "Device Rig"}})");
    files.Write("scenes/demo.json", R"({"name": "Demo", "objects": [
      {"name": "Placeholder", "components": [
         {"type": "InstantiatePrefabHere", "settings": {"Prefab": "templates/rig.json"}}],
       "children": [{"name": "Kept", "position": [1, 2, 3]}]}]})");
  }
};

// Opened on its own: the AR session's scene stays active, as in the desktop program, and no
// scene switcher runs; the copy belongs to the demo.
TEST_F(SpawnerTest, CompletesADemoOpenedOnItsOwn) {
  Scene* demo = nullptr;
  ASSERT_EQ(engine.LoadScene("scenes/demo.json", &demo), "");
  ASSERT_NE(engine.ActiveScene(), demo);
  Frames(1);
  SceneObject* copy = engine.Find("Device Rig");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetScene(), demo);
  EXPECT_EQ(engine.Find("Placeholder"), nullptr);
  SceneObject* kept = engine.Find("Kept");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetTransform().Parent(), &copy->GetTransform());
  EXPECT_LT(glm::length(kept->GetTransform().Position() - Vec3(1, 2, 3)), 1e-5f);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  // It goes with its scene.
  engine.UnloadSceneAsync(demo);
  Frames(2);
  EXPECT_EQ(engine.Find("Device Rig"), nullptr);
}

TEST_F(SpawnerTest, LeavesADemoLoadedByTheSwitcherAlone) {
  Create("Scene Switcher")->AddComponent<SceneSwitcher>();
  ASSERT_EQ(engine.LoadScene("scenes/demo.json"), "");
  Frames(1);
  EXPECT_EQ(engine.Find("Device Rig"), nullptr);
  ASSERT_NE(engine.Find("Placeholder"), nullptr);
  EXPECT_EQ(engine.Find("Kept")->GetTransform().Parent(),
            &engine.Find("Placeholder")->GetTransform());
}

// The floor is the 100th-lowest reticle height: 0 until then, and a single dip far below the
// floor never becomes it. Without depth the reticle stays where the test puts it.
TEST_F(PlacementComponentsTest, HeightAboveTheHundredthLowestReticleHeight) {
  SceneObject* reticle = Create("Reticle");
  reticle->AddComponent<OrientedReticle>();
  auto* metrics = reticle->AddComponent<UpdateDistanceMetrics>();
  auto* height = Create("Height")->AddComponent<Text>();
  auto* distance = Create("Distance")->AddComponent<Text>();
  metrics->HeightLabel = height;
  metrics->DistanceLabel = distance;
  reticle->GetTransform().SetPosition({0, 1.0f, 0});
  Frames(99);
  EXPECT_EQ(height->Content, "Height\n0.00 meters");
  EXPECT_EQ(distance->Content, "Distance\n1.00 meters") << "no depth: the last distance stays";
  reticle->GetTransform().SetPosition({0, -2.0f, 0});
  Frames(1);
  reticle->GetTransform().SetPosition({0, 0.0f, 0});
  Frames(100);
  reticle->GetTransform().SetPosition({0, 0.75f, 0});
  Frames(1);
  EXPECT_NEAR(metrics->FloorHeight(), 0.0f, 1e-6f);
  EXPECT_EQ(height->Content, "Height\n0.75 meters");
}

// Against the room: the distance label reads the true distance to the surface under the
// reticle, and, after a look at the floor, the height of the table top, within the measuring
// demo's bounds (the evaluation's judge of it holds them too, with their reasons; the floor's
// height is a height). One frame of lag is spent in the frames each pose is held.
TEST(MeasureGroundTruth, DistanceAndTableHeight) {
  const evaluation::MeasureDemoBounds demo = evaluation::MeasureBounds();
  struct Bounds {
    const char* sensor;
    float floorM, distanceM, heightM;
  };
  for (const char* sensor : {"ideal", "phone"}) {
    const float distance = float(*demo.distance.LimitFor(sensor)) / 1000.0f;
    const float height = float(*demo.height.LimitFor(sensor)) / 1000.0f;
    const Bounds bounds{sensor, height, distance, height};
    SCOPED_TRACE(bounds.sensor);
    testing::InteractionRig rig(testing::RigOptions{.sensor = bounds.sensor});
    SceneObject* reticle = rig.engine.CreateObject("Reticle");
    auto* oriented = reticle->AddComponent<OrientedReticle>();
    auto* metrics = reticle->AddComponent<UpdateDistanceMetrics>();
    auto* label = rig.engine.CreateObject("Distance")->AddComponent<Text>();
    metrics->DistanceLabel = label;
    const Vec3 eye(0.3f, 1.5f, 0.6f);
    rig.HoldCamera(eye, {0.0f, 0.0f, 1.6f});  // the floor before the table
    rig.Frames(110);
    const Vec3 floorPoint = rig.Frame().TrueSurfaceAtScreenUv({0.5f, 0.5f}).point;
    const float floorOff = metrics->FloorHeight();  // the floor is at 0
    const float floorDistanceOff = oriented->Distance - glm::length(floorPoint - eye);
    EXPECT_NEAR(floorOff, 0.0f, bounds.floorM);
    EXPECT_NEAR(floorDistanceOff, 0.0f, bounds.distanceM);
    rig.HoldCamera(eye, {0.5f, 0.765f, 2.4f});  // the table top, clear of the things on it
    rig.Frames(10);
    const vimbra::SurfaceSample top = rig.Frame().TrueSurfaceAtScreenUv({0.5f, 0.5f});
    ASSERT_NEAR(top.point.y, 0.765f, 1e-3f) << "the middle of the view is on the table top";
    const float heightOff = metrics->CurrentHeight() - 0.765f;
    const float tableDistanceOff = oriented->Distance - glm::length(top.point - eye);
    EXPECT_NEAR(heightOff, 0.0f, bounds.heightM);
    EXPECT_NEAR(tableDistanceOff, 0.0f, bounds.distanceM);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Distance\n%.2f meters", oriented->Distance);
    EXPECT_EQ(label->Content, expected);
    const std::string name = bounds.sensor;
    RecordProperty(name + "FloorHeightOffMm", std::to_string(floorOff * 1000));
    RecordProperty(name + "FloorDistanceOffMm", std::to_string(floorDistanceOff * 1000));
    RecordProperty(name + "TableHeightOffMm", std::to_string(heightOff * 1000));
    RecordProperty(name + "TableDistanceOffMm", std::to_string(tableDistanceOff * 1000));
  }
}

}  // namespace
}  // namespace kelvaron
