// Tour steps that aim: what a section writes is read and checked, and targets resolve, against the
// simulated room's true geometry, to points on what they name; what cannot be found is said.
#include <gtest/gtest.h>

#include "backends/vimbra/world_tracer.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/primitives.hpp"
#include "interaction/ar_rig.hpp"
#include "interaction/oriented_reticle.hpp"
#include "tour_targets.hpp"

namespace kelvaron::app {
namespace {

using Json = nlohmann::json;
using testing::ArRig;
using testing::LookingAt;

TEST(TourTargets, ReadsAimsAndWaitsAndSaysWhatIsWrong) {
  struct Case {
    const char* event;
    const char* error;  // empty: read
    TourTargetKind target;
    TourWaitKind wait;
    int within;
  };
  const Case cases[] = {
      {R"({"frame": 1, "tap": {"target": "nearest-horizontal"}})", "",
       TourTargetKind::NearestHorizontal, TourWaitKind::None, 150},
      {R"({"frame": 1, "tap": {"target": "surface", "atLeastM": 2.5, "uv": [0.4, 0.6]}, "within": 30})",
       "", TourTargetKind::Surface, TourWaitKind::None, 30},
      {R"({"frame": 1, "press": "PlaceButton", "waitFor": "interactable"})", "",
       TourTargetKind::None, TourWaitKind::Interactable, 150},
      {R"({"frame": 1, "tap": {"uv": [0.5, 0.5]}})", "", TourTargetKind::None, TourWaitKind::None,
       150},
      {R"({"frame": 1, "capture": "placed", "waitFor": "object", "object": "Vase"})", "",
       TourTargetKind::None, TourWaitKind::Object, 150},
      {R"({"frame": 1, "capture": "placed", "waitFor": "object"})",
       "/events/0/object: expected the name", TourTargetKind::None, TourWaitKind::Object, 150},
      {R"({"frame": 1, "capture": "seen", "waitFor": "seen", "object": "Splat", "within": 90})",
       "", TourTargetKind::None, TourWaitKind::Seen, 90},
      {R"({"frame": 1, "capture": "seen", "waitFor": "seen"})",
       "/events/0/object: expected the name", TourTargetKind::None, TourWaitKind::Seen, 150},
      {R"({"frame": 1, "tap": {"target": "ceiling"}})", "/events/0/tap/target: expected one of",
       TourTargetKind::None, TourWaitKind::None, 150},
      {R"({"frame": 1, "tap": {"target": "surface", "atLeastM": -1}})",
       "/events/0/tap/atLeastM: expected a distance", TourTargetKind::Surface, TourWaitKind::None,
       150},
      {R"({"frame": 1, "press": "X", "waitFor": "godot"})", "/events/0/waitFor: expected one of",
       TourTargetKind::None, TourWaitKind::None, 150},
      {R"({"frame": 1, "press": "X", "waitFor": "plane", "within": 2.5})",
       "/events/0/within: expected a number of frames", TourTargetKind::None, TourWaitKind::Plane,
       150},
      {R"({"frame": 1, "tap": {"target": "horizontal"}, "cursor": "Depth Cursor"})", "",
       TourTargetKind::Horizontal, TourWaitKind::None, 150},
      {R"({"frame": 1, "tap": {"target": "horizontal"}, "cursor": 3})",
       "/events/0/cursor: expected the name", TourTargetKind::Horizontal, TourWaitKind::None, 150},
      {R"({"frame": 1, "capture": "seen", "waitFor": "in-view", "object": "Andy", "within": 300})",
       "", TourTargetKind::None, TourWaitKind::InView, 300},
      {R"({"frame": 1, "capture": "seen", "waitFor": "in-view"})",
       "/events/0/object: expected the name", TourTargetKind::None, TourWaitKind::InView, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    Json event = Json::parse(c.event);
    TourAim aim;
    const std::string error = TakeTourAim(event, "/events/0", aim);
    if (*c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(aim.target, c.target);
    EXPECT_EQ(aim.wait, c.wait);
    EXPECT_EQ(aim.withinFrames, c.within);
    // What is left is a plain input script event, a tap at a point until the target is found.
    EXPECT_FALSE(event.contains("waitFor") || event.contains("within") || event.contains("object") ||
                 event.contains("cursor"));
    if (event.contains("tap")) {
      EXPECT_FALSE(event["tap"].contains("target") || event["tap"].contains("atLeastM"));
      EXPECT_TRUE(event["tap"].contains("uv"));
    }
  }
}

ScriptAction TapAtTheMiddle() {
  ScriptAction tap;
  tap.kind = ScriptActionKind::Tap;
  ScriptTouch t;
  t.uv = true;
  t.position = Vec2(0.5f);
  tap.touches.push_back(t);
  return tap;
}

// The room seen from its door side: floor, table and the far wall in view, with true depth and
// with the phone's.
class TourTargetsOnSensor : public ::testing::TestWithParam<const char*> {};

TEST_P(TourTargetsOnSensor, ResolveToPointsOnWhatTheyNameInTheRoom) {
  ArRig rig("room", LookingAt({0.0f, 1.45f, -0.9f}, {0.2f, 0.8f, 2.5f}), {270, 585}, GetParam());
  ASSERT_TRUE(rig.Ok());
  rig.StartDepth();
  rig.Step(30);  // planes grow as they are seen
  const Camera* camera = rig.camera->GetComponent<Camera>();
  // What truly lies under a resolved screen point.
  auto truth = [&](const ScriptAction& a) {
    const Ray ray = camera->ScreenPointToRay(a.touches[0].position);
    return rig.runtime->Simulator().Tracer().Cast(ray.origin, ray.direction, 60.0f);
  };
  struct Case {
    const char* name;
    TourTargetKind target;
    float atLeastM;
  };
  for (const Case& c : {Case{"horizontal", TourTargetKind::NearestHorizontal, 0},
                        Case{"largest plane", TourTargetKind::LargestPlane, 0},
                        Case{"far", TourTargetKind::Surface, 3.0f},
                        Case{"wall", TourTargetKind::FarthestWall, 0},
                        Case{"depth", TourTargetKind::Depth, 0}}) {
    SCOPED_TRACE(c.name);
    TourAim aim;
    aim.target = c.target;
    aim.atLeastM = c.atLeastM;
    ScriptAction tap = TapAtTheMiddle();
    std::string missing;
    ASSERT_TRUE(ResolveTourAim(aim, rig.engine, tap, missing)) << missing;
    EXPECT_FALSE(tap.touches[0].uv) << "resolved to screen pixels";
    const auto hit = truth(tap);
    ASSERT_TRUE(hit.hit);
    switch (c.target) {
      case TourTargetKind::NearestHorizontal:
      case TourTargetKind::LargestPlane: EXPECT_GT(hit.normal.y, 0.9f); break;
      case TourTargetKind::FarthestWall: EXPECT_LT(std::abs(hit.normal.y), 0.3f); break;
      case TourTargetKind::Surface: EXPECT_GT(hit.distance, 0.95f * c.atLeastM); break;
      default: break;
    }
  }

  // What is not there keeps the step waiting, and says why.
  TourAim far;
  far.target = TourTargetKind::Surface;
  far.atLeastM = 50;
  ScriptAction tap = TapAtTheMiddle();
  std::string missing;
  EXPECT_FALSE(ResolveTourAim(far, rig.engine, tap, missing));
  EXPECT_NE(missing.find("no surface at least 50"), std::string::npos) << missing;
  TourAim control;
  control.wait = TourWaitKind::Interactable;
  ScriptAction press;
  press.kind = ScriptActionKind::Press;
  press.target = "PlaceButton";
  EXPECT_FALSE(ResolveTourAim(control, rig.engine, press, missing));
  EXPECT_EQ(missing, "\"PlaceButton\" is not interactable");
  TourAim model;
  model.wait = TourWaitKind::Object;
  model.object = "Vase";
  EXPECT_FALSE(ResolveTourAim(model, rig.engine, press, missing));
  EXPECT_EQ(missing, "no object \"Vase\"");
  SceneObject* vase = rig.engine.CreateObject("Vase");
  EXPECT_TRUE(ResolveTourAim(model, rig.engine, press, missing));

  // Seen: an object of that name in the middle of the view that draws something large enough to
  // see, not one behind the camera or at the edge of the screen, not an inactive one and not one
  // without a mesh.
  auto addCube = [](SceneObject& o) {
    o.AddComponent<MeshFilter>()->SetMesh(CreatePrimitiveMesh(PrimitiveType::Cube));
    o.AddComponent<MeshRenderer>();
    o.GetTransform().SetLocalScale(Vec3(0.2f));
  };
  TourAim seen;
  seen.wait = TourWaitKind::Seen;
  seen.object = "Vase";
  addCube(*vase);
  const Vec3 eye = camera->GetTransform().Position();
  vase->GetTransform().SetPosition(eye - (Vec3(0.2f, 0.8f, 2.5f) - eye));
  EXPECT_FALSE(ResolveTourAim(seen, rig.engine, press, missing)) << "behind the camera";
  EXPECT_EQ(missing, "no object \"Vase\" seen in the middle of the view");
  vase->GetTransform().SetPosition(camera->ScreenToWorldPoint(Vec3(0.05f * 270, 0.5f * 585, 2.0f)));
  EXPECT_FALSE(ResolveTourAim(seen, rig.engine, press, missing)) << "at the screen's edge";
  SceneObject* bare = rig.engine.CreateObject("Vase");
  bare->GetTransform().SetPosition(Vec3(0.2f, 0.8f, 2.5f));
  EXPECT_FALSE(ResolveTourAim(seen, rig.engine, press, missing)) << "draws nothing";
  SceneObject* middle = rig.engine.CreateObject("Vase");
  addCube(*middle);
  middle->GetTransform().SetPosition(Vec3(0.2f, 0.8f, 2.5f));
  middle->SetActive(false);
  EXPECT_FALSE(ResolveTourAim(seen, rig.engine, press, missing)) << "inactive";
  middle->SetActive(true);
  EXPECT_TRUE(ResolveTourAim(seen, rig.engine, press, missing)) << "the third of three in the middle";
  middle->GetTransform().SetLocalScale(Vec3(0.002f));
  EXPECT_FALSE(ResolveTourAim(seen, rig.engine, press, missing)) << "too small to see";
}

INSTANTIATE_TEST_SUITE_P(Sensors, TourTargetsOnSensor, ::testing::Values("ideal", "phone"));

// In a corridor, with the side wall at the middle of the screen, a tap with a cursor turns the
// depth reticle to a horizontal surface instead of tapping: the reticle then sits on the true
// floor, where a model can be placed.
TEST(TourTargets, ACursorIsPointedAtTheTrueFloorOffTheWallInTheMiddle) {
  ArRig rig("corridor", LookingAt({0.0f, 1.5f, 2.0f}, {-1.0f, 1.0f, 5.0f}), {270, 585}, "phone");
  ASSERT_TRUE(rig.Ok());
  SceneObject* cursor = rig.engine.CreateObject("Depth Cursor");
  auto* reticle = cursor->AddComponent<OrientedReticle>();
  rig.StartDepth();
  rig.Step(10);
  const Camera* camera = rig.camera->GetComponent<Camera>();
  auto truth = [&](Vec2 uv) {
    const Ray ray = camera->ViewportPointToRay(uv);
    return rig.runtime->Simulator().Tracer().Cast(ray.origin, ray.direction, 60.0f);
  };
  ASSERT_LT(std::abs(truth(Vec2(0.5f)).normal.y), 0.3f) << "the wall is at the middle";

  TourAim aim;
  aim.target = TourTargetKind::Horizontal;
  aim.cursor = "Depth Cursor";
  ScriptAction tap = TapAtTheMiddle();
  std::string missing;
  ASSERT_TRUE(ResolveTourAim(aim, rig.engine, tap, missing)) << missing;
  EXPECT_EQ(tap.touches[0].position, Vec2(0.5f)) << "the tap itself is left alone";
  const auto floor = truth(reticle->ScreenPosition);
  ASSERT_TRUE(floor.hit);
  EXPECT_GT(floor.normal.y, 0.9f);
  rig.Step(2);
  EXPECT_LT(glm::distance(cursor->GetTransform().Position(), floor.point), 0.05f * floor.distance);

  aim.cursor = "No Cursor";
  EXPECT_FALSE(ResolveTourAim(aim, rig.engine, tap, missing));
  EXPECT_EQ(missing, "no depth reticle on an object \"No Cursor\"");
}

// "in-view" holds for an object wholly on screen at a readable size, in front
// of the real surfaces; not for one too close, off to the side, or behind the room's far wall.
TEST(TourTargets, InViewWantsTheObjectWhollyOnScreenReadableAndNotBehindARealSurface) {
  ArRig rig("room", LookingAt({0.0f, 1.45f, -0.9f}, {0.2f, 0.8f, 2.5f}), {270, 585}, "ideal");
  ASSERT_TRUE(rig.Ok());
  SceneObject* box = rig.engine.CreateObject("Box");
  box->AddComponent<MeshFilter>()->SharedMesh = CreatePrimitiveMesh("Cube");
  box->AddComponent<MeshRenderer>();
  rig.StartDepth();
  const Camera* camera = rig.camera->GetComponent<Camera>();
  const Vec3 eye = camera->GetTransform().Position();
  const Vec3 ahead = glm::normalize(Vec3(0.2f, 0.8f, 2.5f) - eye);
  struct Case {
    const char* name;
    float ahead, size;
    bool inView;
  };
  const Case cases[] = {
      {"two metres ahead", 2.0f, 0.4f, true},
      {"at the lens", 0.5f, 0.4f, false},
      {"off to the side", -2.0f, 0.4f, false},
      {"behind the far wall", 8.0f, 1.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 side = c.ahead < 0 ? camera->GetTransform().Right() * 1.5f : Vec3(0.0f);
    box->GetTransform().SetPosition(eye + ahead * std::abs(c.ahead) + side);
    box->GetTransform().SetLocalScale(Vec3(c.size));
    TourAim aim;
    aim.wait = TourWaitKind::InView;
    aim.object = "Box";
    ScriptAction capture;
    capture.kind = ScriptActionKind::Capture;
    std::string missing;
    EXPECT_EQ(ResolveTourAim(aim, rig.engine, capture, missing), c.inView) << missing;
    if (!c.inView) EXPECT_EQ(missing, "\"Box\" is not in view at a readable size");
  }
}

}  // namespace
}  // namespace kelvaron::app
