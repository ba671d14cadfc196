// The collision mesh built from depth on the GPU, in the simulated room: its vertices lie on the
// true surfaces seen at the dispatch, it reaches the physics world in the third frame step after
// the request, and bodies thrown at the floor and the table come to rest on them and get pinned;
// the demo's judge on the room and on a scanned desk.
#include <gtest/gtest.h>

#include <algorithm>

#include "backends/vimbra/world_tracer.hpp"
#include "core/log.hpp"
#include "engine/object_template.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/rendering/compute_shader.hpp"
#include "evaluation/interaction_scene_judges.hpp"
#include "interaction/ar_physics_scene.hpp"
#include "interaction/projectile.hpp"
#include "meshes/depth_mesh_collider.hpp"
#include "support/demo_judge.hpp"

namespace kelvaron::testing {
namespace {

class DepthMeshColliderTest : public ::testing::TestWithParam<OrientedScreen> {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
  static DepthMeshCollider* AddCollider(ArPhysicsScene& scene) {
    SceneObject* object = scene.engine.CreateObject("ColliderMesh");
    object->SetActive(false);
    object->AddComponent<MeshCollider>();
    auto* collider = object->AddComponent<DepthMeshCollider>();
    collider->DepthProcessingCS =
        ComputeShader::Find(scene.engine.GetAssets(), "shaders/depth_processing.glsl");
    EXPECT_TRUE(collider->DepthProcessingCS);
    object->SetActive(true);
    return collider;
  }
  // Steps until the collider is set up, at most a few frames.
  static void Initialize(ArPhysicsScene& scene, DepthMeshCollider& collider) {
    for (int i = 0; i < 10 && !collider.Initialized(); ++i) scene.Step();
    ASSERT_TRUE(collider.Initialized());
  }
};

// A view of the table with the floor around it.
const Vec3 kFrom(0.3f, 1.9f, 1.0f), kAt(0.3f, 0.3f, 2.4f);

TEST_P(DepthMeshColliderTest, InnerVerticesLieOnTheTrueSurfaceSeenAtTheDispatch) {
  ArPhysicsScene scene(GetParam().size, GetParam().orientation);
  ASSERT_TRUE(scene.runtime) << scene.error;
  DepthMeshCollider* collider = AddCollider(scene);
  scene.View(kFrom, kAt);
  Initialize(scene, *collider);
  scene.Step(2);
  const std::vector<float> truth = scene.Frame().TrueDepthImage();
  const int dw = DepthSource::DepthWidth(), dh = DepthSource::DepthHeight();
  std::vector<vimbra::SurfaceSample> seen;
  const int mw = collider->MeshWidth(), mh = collider->MeshHeight();
  ASSERT_EQ(mw, dw / 2);
  ASSERT_EQ(mh, dh / 2);
  for (int y = 0; y < mh; ++y)
    for (int x = 0; x < mw; ++x) seen.push_back(scene.Frame().TrueSurfaceAtDepthPixel(2 * x, 2 * y));
  collider->UpdateMesh();
  // The camera moves on: the vertices must still be those of the pose at the dispatch.
  scene.View(kFrom + Vec3(0.4f, 0.0f, 0.0f), kAt);
  const auto refits = scene.physics.Statistics().meshRefits;
  const auto builds = scene.physics.Statistics().meshBuilds;
  for (int step = 1; step <= 4; ++step) {
    scene.Step();
    EXPECT_EQ(collider->RefreshCount(), step >= 3 ? 1 : 0) << "after step " << step;
  }
  auto depthAt = [&](int x, int y) {
    return truth[static_cast<std::size_t>(std::clamp(y, 0, dh - 1) * dw + std::clamp(x, 0, dw - 1))];
  };
  int checked = 0, off = 0, lastColumnSet = 0;
  for (int y = 1; y < mh - 1; ++y)
    for (int x = 1; x < mw - 1; ++x) {
      const auto& s = seen[static_cast<std::size_t>(y * mw + x)];
      const float z = depthAt(2 * x, 2 * y);
      if (!s.hit || z < 0.2f || z > 7.5f) continue;
      bool edge = false;
      for (int d = -2; d <= 2 && !edge; ++d)
        edge = std::abs(depthAt(2 * x + d, 2 * y) - z) > 0.05f * z ||
               std::abs(depthAt(2 * x, 2 * y + d) - z) > 0.05f * z;
      if (edge) continue;
      ++checked;
      const Vec3 v = collider->Vertices()[static_cast<std::size_t>(y * mw + x)];
      if (glm::length(v - s.point) > 0.02f * s.distance && ++off <= 5)
        ADD_FAILURE() << "vertex " << x << ", " << y << " off by " << glm::length(v - s.point);
      lastColumnSet += x == mw - 2;
    }
  EXPECT_GT(checked, mw * mh / 3);
  EXPECT_EQ(off, 0) << "of " << checked;
  EXPECT_GT(lastColumnSet, 0);
  // The last column and row were written too (no group left out by truncation): nothing stays
  // at its placeholder on the z = 0 plane.
  for (int y = 0; y < mh; ++y)
    EXPECT_NE(collider->Vertices()[static_cast<std::size_t>(y * mw + mw - 1)].z, 0.0f) << y;
  EXPECT_EQ(scene.physics.Statistics().meshRefits, refits + 1) << "refreshed by refit";
  EXPECT_EQ(scene.physics.Statistics().meshBuilds, builds) << "not rebuilt";
}

TEST_P(DepthMeshColliderTest, RepeatedRequestsGiveOneRefreshAfterTheLastAndEarlyOnesNone) {
  ArPhysicsScene scene(GetParam().size, GetParam().orientation);
  ASSERT_TRUE(scene.runtime) << scene.error;
  DepthMeshCollider* collider = AddCollider(scene);
  int raised = 0;
  collider->ColliderMeshReadyEvent.AddListener([&](const SettingValue&) { ++raised; });
  collider->UpdateMesh();  // before the hub has depth: ignored for good
  scene.View(kFrom, kAt);
  Initialize(scene, *collider);
  scene.Step(5);
  EXPECT_EQ(collider->RefreshCount(), 0);
  collider->UpdateMesh();
  scene.Step();
  collider->UpdateMesh();
  scene.Step(2);
  EXPECT_EQ(collider->RefreshCount(), 0);
  scene.Step();
  EXPECT_EQ(collider->RefreshCount(), 1);
  scene.Step(5);
  EXPECT_EQ(collider->RefreshCount(), 1);
  EXPECT_EQ(raised, 1);
}

TEST_P(DepthMeshColliderTest, ThrownBodiesComeToRestOnTheFloorAndTableAndArePinned) {
  ArPhysicsScene scene(GetParam().size, GetParam().orientation);
  ASSERT_TRUE(scene.runtime) << scene.error;
  DepthMeshCollider* collider = AddCollider(scene);
  auto& assets = scene.engine.GetAssets();
  collider->Projectiles = {assets.Load<ObjectTemplate>("templates/projectile_box.json"),
                           assets.Load<ObjectTemplate>("templates/projectile_ball.json")};
  ASSERT_TRUE(collider->Projectiles[0] && collider->Projectiles[1]);
  SceneObject* launcher = scene.engine.CreateObject("Launcher");
  collider->SceneCamera = launcher;
  collider->ProjectileThrust = 2.5f;
  scene.View(kFrom, kAt);
  Initialize(scene, *collider);
  scene.Step(20);  // planes get detected while the camera looks
  collider->UpdateMesh();
  scene.Step(3);
  ASSERT_EQ(collider->RefreshCount(), 1);
  // Targets on the table top and on the floor around it, where the view shows them.
  std::vector<Vec3> targets;
  int onFloor = 0, onTable = 0;
  for (Vec2 uv : {Vec2(0.2f, 0.2f), Vec2(0.8f, 0.2f), Vec2(0.5f, 0.15f), Vec2(0.2f, 0.8f),
                  Vec2(0.8f, 0.8f), Vec2(0.5f, 0.5f), Vec2(0.35f, 0.6f), Vec2(0.65f, 0.4f),
                  Vec2(0.3f, 0.45f), Vec2(0.7f, 0.55f)}) {
    const vimbra::SurfaceSample s = scene.Frame().TrueSurfaceAtScreenUv(uv);
    const bool floor = s.hit && s.point.y < 0.01f;
    const bool table = s.hit && std::abs(s.point.y - 0.765f) < 0.01f;
    if (!floor && !table) continue;
    onFloor += floor;
    onTable += table;
    targets.push_back(s.point);
  }
  ASSERT_GE(onFloor, 2);
  ASSERT_GE(onTable, 2);
  for (const Vec3& target : targets) {
    const Vec3 from = kFrom + Vec3(0, -0.3f, 0);
    launcher->GetTransform().SetPositionAndRotation(from, math::LookRotation(target - from));
    collider->ShootPrefab();
    scene.Step(3);
  }
  ASSERT_EQ(collider->SpawnedObjects().size(), targets.size());
  scene.Step(150);  // five seconds
  int anchored = 0;
  for (const Ref<SceneObject>& body : collider->SpawnedObjects()) {
    ASSERT_TRUE(body);
    const Vec3 p = body->GetTransform().Position();
    SCOPED_TRACE(::testing::Message() << body->Name() << " at " << p.x << ", " << p.y << ", " << p.z);
    EXPECT_TRUE(body->GetComponent<Rigidbody>()->IsKinematic) << "at rest";
    EXPECT_GT(p.y, 0.0f) << "above the floor";
    anchored += body->GetComponent<Projectile>()->Anchored();
  }
  RecordProperty("Anchored", anchored);
  EXPECT_GE(anchored, onFloor) << "pinned to detected planes";
  // Clear takes the bodies and their anchors, and keeps the container.
  LogCapture log;
  const int children = collider->Root()->GetTransform().ChildCount();
  collider->Clear();
  EXPECT_TRUE(log.Contains("Destroy all projectiles " + std::to_string(children)));
  scene.Step();
  ASSERT_NE(collider->Root(), nullptr);
  EXPECT_EQ(collider->Root()->GetTransform().ChildCount(), 0);
  SceneObject* root = collider->Root();
  scene.engine.Destroy(&collider->GetObject());
  scene.Step();
  EXPECT_TRUE(root->IsDestroyed());
}

// The collider demo on the room and on a scanned desk, seen from halfway along the world's path,
// through the evaluation's judge of it (evaluation/interaction_scene_judges.hpp, with its bounds):
// the collision triangles lie on the true surfaces, and bodies thrown from the camera at upward
// surfaces of the view that stay on the mesh lie on a true surface (where they rest is the mesh's
// doing: a body resting off the truth sits on a mesh off the truth).
TEST(ColliderGroundTruth, TheCollisionMeshAndItsBodiesLieOnTheTrueSurfaces) {
  if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  for (const std::string world : {"room", "desk-scan"})
    for (const std::string sensor : {"ideal", "phone"}) {
      const auto scores = JudgeHolds(evaluation::JudgeColliderDemo, {world, sensor, 1, "collider"});
      EXPECT_LE(ScoreValue(scores, "demo: bodies that fell off the mesh"), 4) << world << ", " << sensor;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, DepthMeshColliderTest, ::testing::ValuesIn(kScreens),
                         [](const auto& p) { return ScreenName(p.param); });

}  // namespace
}  // namespace kelvaron::testing
