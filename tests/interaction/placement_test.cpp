// Collision-aware placement and the object viewer against the simulated room's ground truth: the
// fraction of a sunk model behind real surfaces, the place button, drags that never enter a wall,
// and the viewer's model on the true table top.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "ar_rig.hpp"
#include "engine/engine_system.hpp"
#include "engine/object_template.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/ui/button.hpp"
#include "evaluation/placement_scene_judges.hpp"
#include "interaction/object_collision_controller.hpp"
#include "interaction/object_collision_event.hpp"
#include "interaction/object_viewer_interaction_controller.hpp"
#include "interaction/object_viewer_manager.hpp"
#include "interaction/simple_collision_helper.hpp"
#include "shared/button_interaction.hpp"

namespace kelvaron {
namespace {

using testing::ArRig;
using testing::LookingAt;

// The share of world points that truly lie more than `margin` behind the real surface seen at
// their pixel, as the placement demo's judge counts it.
float TrueBehindFraction(ArRig& rig, const std::vector<Vec3>& points, float margin) {
  return evaluation::TrueSunkShare(*Camera::Main(rig.engine), rig.runtime->CurrentFrame(), points, margin);
}

SceneObject* MakeModel(Engine& engine, const char* primitive, Vec3 at, Vec3 scale) {
  SceneObject* model = engine.CreateObject("Model");
  model->SetActive(false);  // the filter makes its mesh when created: set the primitive first
  model->GetTransform().SetPosition(at);
  model->GetTransform().SetLocalScale(scale);
  model->AddComponent<MeshFilter>()->Primitive = primitive;
  model->AddComponent<MeshRenderer>();
  model->AddComponent<BoxCollider>();
  model->SetActive(true);
  return model;
}

// Under both sensors: with the phone's depth the share reported is as close to the truth (measured
// 0.478 against 0.471; 0.482 under the ideal sensor).
TEST(PlacementTest, ModelSunkIntoTheFloorReportsItsTrueShareAndGreysOutPlace) {
  for (const char* sensor : {"ideal", "phone"}) {
  SCOPED_TRACE(sensor);
  ArRig rig("room", LookingAt({-1.2f, 1.5f, -0.6f}, {-1.2f, 0.0f, 2.2f}), {270, 585}, sensor);
  ASSERT_TRUE(rig.Ok());
  SceneObject* buttonObject = rig.engine.CreateObject("PlaceButton");
  buttonObject->AddComponent<Button>();
  auto* place = buttonObject->AddComponent<ButtonInteraction>();
  // A 0.5 m ball whose bottom is 0.3 m under the floor.
  SceneObject* model = MakeModel(rig.engine, "Sphere", {-1.2f, -0.05f, 2.0f}, Vec3(0.5f));
  auto* controller = model->AddComponent<ObjectCollisionController>();
  auto* feedback = model->AddComponent<ObjectCollisionEvent>();
  feedback->PlaceButton = place;
  rig.StartDepth();

  const float fraction = controller->RunCheck();
  const float truth = TrueBehindFraction(rig, controller->SelectedVertices(),
                                         controller->VertexCollisionThresholdInMeters);
  RecordProperty(std::string(sensor) + " reported", std::to_string(fraction));
  RecordProperty(std::string(sensor) + " true", std::to_string(truth));
  EXPECT_GT(truth, 0.2f);
  EXPECT_NEAR(fraction, truth, 0.05f);
  // The whole-mesh test gives what the per-point test gives point by point.
  int valid = 0, hits = 0;
  for (const Vec3& p : controller->SelectedVertices()) {
    const CollisionResults r = controller->TestCollisionOnVertex(p);
    valid += r != CollisionResults::InvalidDepth;
    hits += r == CollisionResults::Collided;
  }
  ASSERT_GT(valid, 0);
  EXPECT_FLOAT_EQ(fraction, float(hits) / float(valid));
  EXPECT_FALSE(buttonObject->GetComponent<Button>()->Enabled());
  rig.Step(3);
  EXPECT_TRUE(feedback->IsTriggering() || feedback->CollisionPercentage() > 0.2f);

  // Lifted onto the floor it is free again, and the button comes back.
  model->GetTransform().SetPosition({-1.2f, 0.26f, 2.0f});
  EXPECT_LT(controller->RunCheck(), 0.1f);
  EXPECT_TRUE(buttonObject->GetComponent<Button>()->Enabled());
  }
}

// Touches written into the input at the start of every frame.
class TouchFeeder : public EngineSystem {
 public:
  explicit TouchFeeder(Engine& engine) : _engine(engine) { _engine.AddSystem(this); }
  ~TouchFeeder() override { _engine.RemoveSystem(this); }
  void BeginFrame(Engine& engine) override {
    if (next) engine.GetInput().SetTouches({*next});
    else engine.GetInput().SetTouches({});
    next.reset();
  }
  std::optional<Touch> next;

 private:
  Engine& _engine;
};

TEST(PlacementTest, ModelDraggedIntoAWallNeverEntersIt) {
  ArRig rig("room", LookingAt({0.5f, 1.3f, 3.4f}, {0.5f, 0.2f, 5.0f}));
  ASSERT_TRUE(rig.Ok());
  SceneObject* container = rig.engine.CreateObject("Colliders");
  SceneObject* model = MakeModel(rig.engine, "Cube", {0.5f, 0.15f, 4.6f}, Vec3(0.3f));
  model->GetTransform().SetParent(&container->GetTransform());
  auto* controller =
      rig.engine.CreateObject("Placement")->AddComponent<ObjectViewerInteractionController>();
  controller->SetManipulatedObject(model);
  TouchFeeder touches(rig.engine);
  rig.StartDepth();

  Camera* camera = Camera::Main(rig.engine);
  Vec2 finger = Vec2(camera->WorldToScreenPoint(model->GetTransform().Position()));
  touches.next = Touch{0, finger, Vec2(0), TouchPhase::Began};
  rig.Step();
  ASSERT_EQ(controller->State(), ObjectViewerInteractionController::ManipulationState::Dragging);
  int accepted = 0, refused = 0;
  float worst = 0;
  Vec3 last = model->GetTransform().Position();
  for (int i = 0; i < 60; ++i) {
    finger.y += 4.0f;  // up the screen: away from the camera, towards the back wall
    touches.next = Touch{0, finger, Vec2(0, 4), TouchPhase::Moved};
    rig.Step();
    const Vec3 now = model->GetTransform().Position();
    if (glm::distance(now, last) < 1e-6f) {
      ++refused;
      continue;
    }
    ++accepted;
    last = now;
    const auto samples = SimpleCollisionHelper::GetVertices(*model, model->GetTransform().LocalToWorldMatrix());
    worst = std::max(worst, TrueBehindFraction(rig, {samples.begin(), samples.end()},
                                               SimpleCollisionHelper::_vertexCollisionThresholdInMeters));
  }
  RecordProperty("accepted", accepted);
  RecordProperty("refused", refused);
  EXPECT_GT(accepted, 3);
  EXPECT_GT(refused, 3) << "the drag should reach the wall";
  EXPECT_LE(worst, 0.1f);
  EXPECT_LT(model->GetTransform().Position().z, 5.5f);
}

// The object viewer with the vase as its one model; null when the template does not load.
ObjectViewerManager* AddViewerOfTheVase(ArRig& rig) {
  SceneObject* viewerObject = rig.engine.CreateObject("Object Viewer");
  viewerObject->AddComponent<ObjectViewerInteractionController>();
  auto* viewer = viewerObject->AddComponent<ObjectViewerManager>();
  std::string error;
  viewer->ObjectPrefabs.push_back(
      rig.engine.GetAssets().Load<ObjectTemplate>("templates/viewer_vase.json", &error));
  EXPECT_TRUE(viewer->ObjectPrefabs.back()) << error;
  return viewer->ObjectPrefabs.back() ? viewer : nullptr;
}

TEST(ObjectViewerTest, ModelStandsOnTheTruePlaneAtTheCentreOfTheView) {
  ArRig rig("room", LookingAt({0.3f, 1.5f, 1.2f}, {0.3f, 0.765f, 2.2f}));
  ASSERT_TRUE(rig.Ok());
  ObjectViewerManager* viewer = AddViewerOfTheVase(rig);
  ASSERT_TRUE(viewer);
  rig.StartDepth();
  for (int i = 0; i < 150 && !viewer->PlacedObject(); ++i) rig.Step();
  SceneObject* placed = viewer->PlacedObject();
  ASSERT_TRUE(placed) << "no plane found at the centre";
  const Vec3 p = placed->GetTransform().Position();
  const std::optional<float> off = evaluation::BaseOffSurface(rig.runtime->Simulator().Tracer(), *placed);
  ASSERT_TRUE(off) << "a model with a mesh, over a surface";
  EXPECT_NEAR(*off, 0.0f, 0.02f) << "its base rests on the true surface";
  EXPECT_NEAR(p.y, 0.765f, 0.02f);  // the table top

  // Next clears it and the next frame places the next model (the same template here).
  viewer->ClearThenSwitchToNextModel();
  rig.Step(2);
  ASSERT_TRUE(viewer->PlacedObject());
  EXPECT_NE(viewer->PlacedObject(), placed);
}

// Down a hall the centre of the view meets the far end, beyond the floor seen so far: the model
// stands on the floor straight below the centre instead of never appearing.
TEST(ObjectViewerTest, DownAHallTheModelStandsOnTheFloorBelowTheCentre) {
  ArRig rig("corridor", LookingAt({0.0f, 1.5f, -1.0f}, {0.0f, 1.2f, 8.0f}));
  ASSERT_TRUE(rig.Ok());
  ObjectViewerManager* viewer = AddViewerOfTheVase(rig);
  ASSERT_TRUE(viewer);
  rig.StartDepth();
  for (int i = 0; i < 150 && !viewer->PlacedObject(); ++i) rig.Step();
  ASSERT_TRUE(viewer->PlacedObject()) << "no plane found at or below the centre";
  const Vec3 p = viewer->PlacedObject()->GetTransform().Position();
  EXPECT_NEAR(p.y, rig.TrueHeightBelow(p), 0.02f);
  EXPECT_NEAR(p.y, 0.0f, 0.02f) << "on the floor";
  const Vec3 s = rig.camera->GetComponent<Camera>()->WorldToScreenPoint(p);
  EXPECT_NEAR(s.x / rig.engine.GetInput().ScreenWidth(), 0.5f, 0.02f) << "straight below the centre";
}

// Seen from close by, the model is made smaller for the view, and its shadow plane with it, so the
// shadow stays the size it was made for the model rather than spreading over the table.
TEST(ObjectViewerTest, ShadowPlaneIsSizedWithTheModelSizedForTheView) {
  ArRig rig("room", LookingAt({0.3f, 1.25f, 1.75f}, {0.3f, 0.765f, 2.2f}));
  ASSERT_TRUE(rig.Ok());
  const Vec3 shadowAsMade(0.5f, 0.002f, 0.5f);
  SceneObject* shadow = rig.engine.CreateObject("ShadowPlane");
  shadow->GetTransform().SetLocalScale(shadowAsMade);
  ObjectViewerManager* viewer = AddViewerOfTheVase(rig);
  ASSERT_TRUE(viewer);
  rig.StartDepth();
  for (int i = 0; i < 150 && !viewer->PlacedObject(); ++i) rig.Step();
  ASSERT_TRUE(viewer->PlacedObject()) << "no plane found at the centre";
  rig.Step(3);
  const float modelScale = viewer->PlacedObject()->GetTransform().LocalScale().x;
  ASSERT_LT(modelScale, 0.6f) << "the model is sized for a view from about 60 cm";
  const Vec3 s = shadow->GetTransform().LocalScale();
  EXPECT_NEAR(s.x, shadowAsMade.x * modelScale, 1e-4f);
  EXPECT_NEAR(s.z, shadowAsMade.z * modelScale, 1e-4f);
  EXPECT_NEAR(shadow->GetTransform().Position().y, 0.765f, 0.02f) << "under the model";
}

TEST(ObjectViewerTest, DistanceBlendRisesSteeplyTowardsEightMetres) {
  EXPECT_NEAR(ObjectViewerManager::DistanceBlend(1.0f), 8.3e-7f, 1e-7f);
  EXPECT_NEAR(ObjectViewerManager::DistanceBlend(7.0f), 0.1353f, 1e-3f);
  EXPECT_FLOAT_EQ(ObjectViewerManager::DistanceBlend(8.0f), 1.0f);
  EXPECT_FLOAT_EQ(ObjectViewerManager::DistanceBlend(20.0f), 1.0f);
}

}  // namespace
}  // namespace kelvaron
