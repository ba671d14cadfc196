// Mesh colliders: thin meshes stop small fast bodies; new vertices refit what rays and bodies meet.
#include "engine/rendering/mesh.hpp"
#include "physics_fixture.hpp"

namespace kelvaron::testing {
namespace {

TEST_F(PhysicsTest, SmallFastBodiesDoNotTunnelThroughAThinMesh) {
  // A 4 m square of 10 cm cells at y = 0, like a depth mesh; nothing under it.
  GridMesh("Depth", 41, 41, 0.1f, {-2, 0, -2});
  std::vector<SceneObject*> shots;
  for (int i = 0; i < 24; ++i) {
    float a = 0.26f * i;
    SceneObject* box = DynamicBox("Shot", {std::cos(a), 1.0f, std::sin(a)}, Vec3(0.1f));
    box->GetTransform().SetRotation(glm::angleAxis(a, glm::normalize(Vec3(1, 2, 3))));
    // 10 to 30 m/s, down and a little sideways: up to 30 cm per sub-step, three box sizes.
    box->GetComponent<Rigidbody>()->SetVelocity({0.5f, -10.0f - i * 0.87f, -0.3f});
    shots.push_back(box);
  }
  Frames(75);
  int below = 0;
  for (SceneObject* s : shots) below += PositionOf(s).y < 0;
  EXPECT_EQ(below, 0);
}

TEST_F(PhysicsTest, RefittingAMeshColliderMovesWhatRaysHit) {
  std::vector<Vec3> vertices;
  std::vector<std::uint32_t> indices;
  GridGeometry(80, 60, 0.05f, {-2, 0, -1.5f}, vertices, indices);
  auto* mesh = Create("Depth")->AddComponent<MeshCollider>();
  ASSERT_TRUE(mesh->SetTriangles(vertices, indices));
  RaycastHit hit;
  const Ray down({0.52f, 2, 0.31f}, {0, -1, 0});
  ASSERT_TRUE(Physics::Raycast(down, hit));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-5f);
  EXPECT_GE(hit.triangleIndex, 0);
  EXPECT_EQ(physics.Statistics().meshBuilds, 1);

  // The same triangles higher up and tilted: y = 0.3 + 0.1 x.
  for (Vec3& v : vertices) v.y = 0.3f + 0.1f * v.x;
  ASSERT_TRUE(mesh->SetTriangles(vertices, indices));
  ASSERT_TRUE(Physics::Raycast(down, hit));
  EXPECT_NEAR(hit.point.y, 0.3f + 0.1f * 0.52f, 1e-4f);
  EXPECT_NEAR(glm::distance(hit.normal, glm::normalize(Vec3(-0.1f, 1, 0))), 0.0f, 1e-4f);
  // Seen from below, the normal faces down.
  ASSERT_TRUE(Physics::Raycast(Ray({0.52f, -1, 0.31f}, {0, 1, 0}), hit));
  EXPECT_LT(hit.normal.y, -0.99f);
  PhysicsStatistics stats = physics.Statistics();
  EXPECT_EQ(stats.meshBuilds, 1);
  EXPECT_EQ(stats.meshRefits, 1);

  // Other triangles build anew: only half the grid is left.
  indices.resize(indices.size() / 2);
  ASSERT_TRUE(mesh->SetTriangles(vertices, indices));
  EXPECT_FALSE(Physics::Raycast(Ray({1.5f, 2, 1.2f}, {0, -1, 0}), hit));
  EXPECT_EQ(physics.Statistics().meshBuilds, 2);
}

TEST_F(PhysicsTest, SettingTheSameMeshAgainRefitsAndWakesWhatRestsOnIt) {
  auto mesh = std::make_shared<Mesh>();
  std::vector<Vec3> vertices;
  std::vector<std::uint32_t> indices;
  GridGeometry(21, 21, 0.2f, {-2, 0, -2}, vertices, indices);
  mesh->SetIndexFormat(IndexFormat::UInt32);
  mesh->SetVertices(vertices);
  mesh->SetTriangles(indices);
  auto* collider = Create("ColliderMesh")->AddComponent<MeshCollider>();
  collider->SetSharedMesh(mesh);
  SceneObject* box = DynamicBox("Box", {0.1f, 0.3f, 0.1f}, Vec3(0.1f));
  auto* body = box->GetComponent<Rigidbody>();
  FramesUntil([&] { return body->IsSleeping(); }, 250);
  ASSERT_TRUE(body->IsSleeping());
  EXPECT_NEAR(PositionOf(box).y, 0.05f, 0.003f);

  // The surface drops by 20 cm; set to none and to the mesh again, as the depth collider does.
  for (Vec3& v : vertices) v.y -= 0.2f;
  mesh->SetVertices(vertices);
  collider->SetSharedMesh(nullptr);
  collider->SetSharedMesh(mesh);
  Frames(60);
  EXPECT_NEAR(PositionOf(box).y, -0.15f, 0.003f);
  EXPECT_EQ(physics.Statistics().meshRefits, 1);
  EXPECT_EQ(physics.Statistics().meshBuilds, 1);
}

TEST_F(PhysicsTest, MeshesWithoutUsableTrianglesCollideWithNothing) {
  auto* empty = Create("Empty")->AddComponent<MeshCollider>();
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast(Ray({0, 1, 0}, {0, -1, 0}), hit));
  EXPECT_EQ(physics.Statistics().staticColliders, 0);

  // Triangles with a corner at NaN cannot be hit; the others can.
  std::vector<Vec3> vertices;
  std::vector<std::uint32_t> indices;
  GridGeometry(3, 3, 1, {-1, 0, -1}, vertices, indices);
  vertices[0] = Vec3(std::nanf(""));
  ASSERT_TRUE(empty->SetTriangles(vertices, indices));
  EXPECT_FALSE(Physics::Raycast(Ray({-0.8f, 1, -0.8f}, {0, -1, 0}), hit));
  ASSERT_TRUE(Physics::Raycast(Ray({0.5f, 1, 0.5f}, {0, -1, 0}), hit));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-5f);

  // All corners gone, nothing is left to hit; finite again, all of it is back.
  std::vector<Vec3> lost(vertices.size(), Vec3(INFINITY));
  ASSERT_TRUE(empty->SetTriangles(lost, indices));
  EXPECT_FALSE(Physics::Raycast(Ray({0.5f, 1, 0.5f}, {0, -1, 0}), hit));
  vertices[0] = Vec3(-1, 0, -1);
  ASSERT_TRUE(empty->SetTriangles(vertices, indices));
  EXPECT_TRUE(Physics::Raycast(Ray({-0.8f, 1, -0.8f}, {0, -1, 0}), hit));
  Frames(2);
}

TEST_F(PhysicsTest, ScaledMeshCollidersScaleTheirTriangles) {
  MeshCollider* mesh = GridMesh("Mesh", 3, 3, 1, {-1, 0.5f, -1});
  mesh->GetTransform().SetLocalScale({2, 2, 2});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({1.8f, 3, 0}, {0, -1, 0}), hit));
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-5f);
  EXPECT_NEAR(mesh->WorldBounds().extents.x, 2.0f, 1e-5f);
}

TEST_F(PhysicsTest, MeshColliderOnAMovingBodyCollidesOnlyWhileKinematic) {
  Floor();
  MeshCollider* mesh = GridMesh("Tray", 3, 3, 0.5f, {-0.5f, 0, -0.5f});
  SceneObject* tray = &mesh->GetObject();
  tray->GetTransform().SetPosition({0, 1, 0});
  auto* body = tray->AddComponent<Rigidbody>();
  body->IsKinematic = true;
  SceneObject* box = DynamicBox("Box", {0, 1.3f, 0}, Vec3(0.1f));
  Frames(50);
  EXPECT_NEAR(PositionOf(box).y, 1.05f, 0.003f);
  EXPECT_FALSE(log.Contains("mesh collider"));
  body->IsKinematic = false;
  Frames(50);
  EXPECT_TRUE(log.Contains("collides only while the body is kinematic"));
  EXPECT_NEAR(PositionOf(box).y, 0.05f, 0.003f);
}

}  // namespace
}  // namespace kelvaron::testing
