// Meshes: index validation and formats, bounds, normals, readability; built-in primitives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/log.hpp"
#include "engine/assets.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/primitives.hpp"

namespace kelvaron {
namespace {

TEST(MeshTest, IndicesMustAddressVerticesAndFitTheIndexFormat) {
  LogCapture log;
  Mesh mesh;
  mesh.SetVertices(std::vector<Vec3>(70000, Vec3(0.0f)));
  EXPECT_FALSE(mesh.SetTriangles({0, 1, 69999}));  // beyond 16 bits
  EXPECT_TRUE(mesh.GetIndices().empty());
  mesh.SetIndexFormat(IndexFormat::UInt32);
  EXPECT_TRUE(mesh.SetTriangles({0, 1, 69999}));
  EXPECT_FALSE(mesh.SetTriangles({0, 1, 70000}));  // no such vertex
  EXPECT_EQ(mesh.GetIndices().size(), 3u);
  mesh.SetIndexFormat(IndexFormat::UInt16);  // refused: the indices would not fit
  EXPECT_EQ(mesh.GetIndexFormat(), IndexFormat::UInt32);
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
}

TEST(MeshTest, SubMeshesKeepTheirTopology) {
  Mesh mesh;
  mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  mesh.SetSubMeshCount(3);
  EXPECT_TRUE(mesh.SetIndices({0, 1, 2}, MeshTopology::Triangles, 0));
  EXPECT_TRUE(mesh.SetIndices({0, 1, 1, 2}, MeshTopology::Lines, 1));
  EXPECT_TRUE(mesh.SetIndices({0, 1, 2}, MeshTopology::Points, 2));
  EXPECT_EQ(mesh.GetTopology(1), MeshTopology::Lines);
  EXPECT_EQ(mesh.GetTopology(2), MeshTopology::Points);
  EXPECT_EQ(mesh.GetIndices(1).size(), 4u);
}

TEST(MeshTest, FixedBoundsStayUntilIndicesAreSetAgain) {
  Mesh mesh;
  mesh.SetVertices({{-1, 0, 0}, {1, 2, 0}, {0, 0, 3}});
  mesh.SetTriangles({0, 1, 2});
  EXPECT_EQ(mesh.GetBounds(), Bounds::FromMinMax({-1, 0, 0}, {1, 2, 3}));
  const Bounds fixed{Vec3(0.0f), Vec3(10.0f)};
  mesh.SetBounds(fixed);
  mesh.SetVertices({{5, 5, 5}, {6, 6, 6}, {7, 7, 7}});  // new positions keep the bounds
  EXPECT_EQ(mesh.GetBounds(), fixed);
  mesh.RecalculateBounds();
  EXPECT_EQ(mesh.GetBounds(), Bounds::FromMinMax({5, 5, 5}, {7, 7, 7}));
}

TEST(MeshTest, AMeshNoLongerReadableHidesItsData) {
  auto mesh = CreatePrimitiveMesh(PrimitiveType::Quad);
  const std::uint64_t before = mesh->Version();
  mesh->UploadMeshData(true);
  EXPECT_FALSE(mesh->IsReadable());
  EXPECT_GT(mesh->Version(), before);
  EXPECT_TRUE(mesh->Vertices().empty());
  EXPECT_TRUE(mesh->GetIndices().empty());
  EXPECT_EQ(mesh->DeviceStreams().vertices.size(), 4u);  // kept until the device uploads it
  mesh->ReleaseCpuDataIfUnreadable();
  EXPECT_TRUE(mesh->DeviceStreams().vertices.empty());
}

// The stored normals agree with the winding: triangles are clockwise seen from outside.
TEST(PrimitiveTest, NormalsAgreeWithTheWindingAndPointOutwards) {
  for (const char* name : {"Quad", "Cube", "Sphere", "Cylinder", "Plane"}) {
    auto mesh = CreatePrimitiveMesh(name);
    ASSERT_TRUE(mesh) << name;
    const std::vector<Vec3> given = mesh->Normals();
    mesh->RecalculateNormals();
    const std::vector<Vec3>& fromWinding = mesh->Normals();
    ASSERT_EQ(given.size(), fromWinding.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (glm::length(fromWinding[i]) == 0.0f) continue;  // only on degenerate pole triangles
      EXPECT_GT(glm::dot(given[i], fromWinding[i]), 0.5f) << name << " vertex " << i;
      const Vec3 p = mesh->Vertices()[i];
      if (std::string(name) == "Sphere") EXPECT_GT(glm::dot(given[i], p), 0.0f) << name;
    }
  }
  EXPECT_FALSE(CreatePrimitiveMesh("Teapot"));
  EXPECT_EQ(CreatePrimitiveMesh("Cube")->GetBounds(), (Bounds{Vec3(0.0f), Vec3(0.5f)}));
  EXPECT_EQ(CreatePrimitiveMesh("Plane")->GetBounds(), (Bounds{Vec3(0.0f), Vec3(5, 0, 5)}));
}

TEST(MeshTest, ObjFilesLoadIntoTheEngineAxesFacingTheSameWay) {
  const auto path = std::filesystem::temp_directory_path() / "kelvaron_quad.obj";
  // A unit square in OBJ's right-handed axes, facing +z there (counter-clockwise).
  std::ofstream(path) << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                         "f 1/1 2/2 3/3 4/4\n";
  Assets assets;
  auto mesh = assets.Load<Mesh>(path.string());
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->VertexCount(), 4);
  EXPECT_EQ(mesh->GetIndices().size(), 6u);
  EXPECT_EQ(mesh->Vertices()[1], Vec3(-1, 0, 0));  // x mirrored
  // The face still faces the viewer who saw it counter-clockwise: towards +z.
  for (const Vec3& n : mesh->Normals()) EXPECT_GT(n.z, 0.9f);
  std::ofstream(path) << "v 0 0 0\nf 1 2 3\n";
  std::string error;
  EXPECT_FALSE(assets.Load<Mesh>(path.string() + "?", &error));
  Assets fresh;
  EXPECT_FALSE(fresh.Load<Mesh>(path.string(), &error));
  // A face that refers to missing vertices: the importer's message, naming the file.
  EXPECT_EQ(error.rfind(path.string() + ": ", 0), 0u) << error;
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kelvaron
