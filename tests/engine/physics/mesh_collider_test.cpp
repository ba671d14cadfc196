// The mesh collider's geometry: from vertices and indices, or from an engine mesh when it is set.
#include <gtest/gtest.h>

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/rendering/mesh.hpp"

namespace kelvaron {
namespace {

class MeshColliderTest : public ::testing::Test {
 protected:
  MeshColliderTest() {
    engine.CreateScene("Test");
    collider = engine.CreateObject("Mesh")->AddComponent<MeshCollider>();
  }
  Engine engine;
  MeshCollider* collider = nullptr;
  const std::vector<Vec3> quad{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 1}};
};

TEST_F(MeshColliderTest, TakesValidTrianglesOnly) {
  EXPECT_TRUE(collider->Vertices().empty());
  ASSERT_TRUE(collider->SetTriangles(quad, {0, 2, 1, 1, 2, 3}));
  std::uint64_t version = collider->GeometryVersion();
  EXPECT_EQ(collider->Indices().size(), 6u);
  EXPECT_EQ(collider->LocalBounds(), Bounds::FromMinMax({0, 0, 0}, {1, 2, 1}));

  // An index out of range or a partial triangle changes nothing.
  EXPECT_FALSE(collider->SetTriangles(quad, {0, 2, 4}));
  EXPECT_FALSE(collider->SetTriangles(quad, {0, 2, 1, 1}));
  EXPECT_EQ(collider->GeometryVersion(), version);
  EXPECT_EQ(collider->Indices().size(), 6u);

  collider->GetTransform().SetPosition({10, 0, 0});
  EXPECT_EQ(collider->WorldBounds(), Bounds::FromMinMax({10, 0, 0}, {11, 2, 1}));
}

TEST_F(MeshColliderTest, TakesTheMeshsTrianglesEachTimeItIsSet) {
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices(quad);
  mesh->SetSubMeshCount(3);
  mesh->SetTriangles({0, 2, 1}, 0);
  mesh->SetIndices({0, 1, 1, 3}, MeshTopology::Lines, 1);  // not triangles: left out
  mesh->SetTriangles({1, 2, 3}, 2);
  collider->SetSharedMesh(mesh);
  EXPECT_EQ(collider->Indices(), (std::vector<std::uint32_t>{0, 2, 1, 1, 2, 3}));
  std::uint64_t version = collider->GeometryVersion();

  // Changing the mesh does not reach the collider until the mesh is set again.
  std::vector<Vec3> moved = quad;
  moved[3].y = 5;
  mesh->SetVertices(moved);
  EXPECT_EQ(collider->Vertices()[3].y, 2.0f);
  collider->SetSharedMesh(nullptr);
  EXPECT_TRUE(collider->Vertices().empty());
  collider->SetSharedMesh(mesh);
  EXPECT_EQ(collider->Vertices()[3].y, 5.0f);
  EXPECT_GT(collider->GeometryVersion(), version);

  // Assigned to the field, as scene data does, the mesh is taken when the geometry is read.
  auto other = std::make_shared<Mesh>();
  other->SetVertices({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  other->SetTriangles({0, 1, 2});
  collider->SharedMesh = other;
  EXPECT_EQ(collider->Vertices().size(), 3u);
  EXPECT_EQ(collider->Indices().size(), 3u);
}

TEST_F(MeshColliderTest, UnreadableMeshLeavesItEmptyWithAWarning) {
  LogCapture log;
  auto mesh = std::make_shared<Mesh>();
  mesh->SetName("Baked");
  mesh->SetVertices(quad);
  mesh->SetTriangles({0, 2, 1});
  mesh->UploadMeshData(true);
  mesh->ReleaseCpuDataIfUnreadable();
  collider->SetSharedMesh(mesh);
  EXPECT_TRUE(collider->Indices().empty());
  EXPECT_TRUE(log.Contains("'Baked' is not readable"));
}

}  // namespace
}  // namespace kelvaron
