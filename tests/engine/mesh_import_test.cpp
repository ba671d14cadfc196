/*
 * Feeds small mesh files to the importer and checks the mesh or the error that comes back. Most
 * tests build their files as strings, write them into a folder of their own and pass the path to
 * ImportMeshFile; the last one reads its files from the fuzz corpus on disk. Meshes are checked
 * through the index list of their sub-mesh, failures through the text of the error. One helper
 * builds the binary PLY files, whole or deliberately short.
 */
#include "engine/mesh_import.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace kelvaron {
namespace {

namespace fs = std::filesystem;

class MeshImport : public ::testing::Test {
 protected:
  // The folder carries the running test's name, so tests of this fixture running side by side do
  // not overwrite or delete each other's files.
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("kelvaron_mesh_import_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(_dir);
  }
  // Runs after a failed ASSERT too, so a failing test leaves no files behind to look at.
  void TearDown() override { fs::remove_all(_dir); }
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = _dir / name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned. Binary mode keeps line ends and zero bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path _dir;
};

// Copies memory in the host's byte order, so the little-endian PLY built from it is right only on
// a little-endian host.
std::string Bytes(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

// A binary PLY of one coloured triangle (x y z float, r g b uchar), or its header claiming more.
std::string BinaryPly(int faces = 1, bool complete = true) {
  // Only the header uses the face count; the body always holds one face. With 1000 faces of 13
  // bytes each the header promises 13,000 bytes of faces, and 13 are there.
  std::string out =
      "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
      "property float y\nproperty float z\nproperty uchar red\nproperty uchar green\n"
      "property uchar blue\nelement face " +
      std::to_string(faces) + "\nproperty list uchar uint vertex_indices\nend_header\n";
  const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::uint8_t c[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // Each vertex takes 12 + 3 = 15 bytes with no padding, as the header lays it out.
  for (int i = 0; i < 3; ++i) out += Bytes(p[i], 12) + Bytes(c[i], 3);
  const std::uint8_t n = 3;
  const std::uint32_t idx[3] = {0, 1, 2};
  out += Bytes(&n, 1) + Bytes(idx, 12);
  // The body is 45 bytes of vertices and 13 of face. Cutting 20 removes the whole face and the
  // last 7 bytes of the third vertex, while the header stays intact.
  return complete ? out : out.substr(0, out.size() - 20);
}

// The same triangle, in every format: positions as written, one sub-mesh of one triangle.
TEST_F(MeshImport, ReadsTheSameTriangleFromEachFormat) {
  // OBJ counts vertices from 1, PLY and glTF from 0; the loop below expects the same corners from
  // all of them.
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  const std::string asciiPly =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
      "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
      "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
  // glTF 2.0 with its buffer inline: three float positions, then three 16-bit indices.
  const std::string gltf = R"({"asset": {"version": "2.0"}, "scene": 0,
    "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0, "translation": [0, 0, 0]}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
    "buffers": [{"byteLength": 44, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIAAAA="}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                    {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                   "min": [0, 0, 0], "max": [1, 1, 0]},
                  {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
  const std::pair<const char*, std::string> files[] = {
      {"t.obj", obj}, {"t.ply", asciiPly}, {"b.ply", BinaryPly()}, {"t.gltf", gltf}};
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    auto mesh = ImportMeshFile(Write(name, bytes));
    ASSERT_TRUE(mesh) << mesh.Error();
    ASSERT_EQ(mesh->subMeshes.size(), 1u);
    ASSERT_EQ(mesh->TriangleCount(), 1u);
    // Corners are looked up through the indices, so the importer may store the positions in
    // another order, but the triangle must keep its corner order and with it its facing.
    const auto& tri = mesh->subMeshes[0];
    EXPECT_EQ(mesh->positions[tri[0]], Vec3(0, 0, 0));
    EXPECT_EQ(mesh->positions[tri[1]], Vec3(1, 0, 0));
    EXPECT_EQ(mesh->positions[tri[2]], Vec3(0, 1, 0));
  }
}

TEST_F(MeshImport, KeepsVertexColoursAndSplitsPolygons) {
  auto coloured = ImportMeshFile(Write("c.ply", BinaryPly()));
  ASSERT_TRUE(coloured) << coloured.Error();
  // Colours run parallel to positions, so one index serves both lists.
  ASSERT_EQ(coloured->colors.size(), coloured->positions.size());
  const auto& tri = coloured->subMeshes[0];
  EXPECT_NEAR(coloured->colors[tri[0]].r, 1.0f, 1e-3f);
  EXPECT_NEAR(coloured->colors[tri[1]].g, 1.0f, 1e-3f);
  EXPECT_NEAR(coloured->colors[tri[2]].b, 1.0f, 1e-3f);
  EXPECT_NEAR(coloured->colors[tri[0]].g, 0.0f, 1e-3f);

  // A quad and a pentagon become 2 + 3 triangles; a line is no surface and is dropped.
  auto polygons = ImportMeshFile(Write(
      "p.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 1.5 0\nf 1 2 3 4\nf 1 2 3 5 4\nl 1 3\n"));
  ASSERT_TRUE(polygons) << polygons.Error();
  // A polygon of n corners splits into n - 2 triangles: 4 - 2 = 2 and 5 - 2 = 3.
  EXPECT_EQ(polygons->TriangleCount(), 5u);
  // A file without colours leaves the list empty instead of filling it with a default.
  EXPECT_TRUE(polygons->colors.empty());
}

// Every bad file is an error that starts with the file's path and says what is wrong.
TEST_F(MeshImport, BadFilesNameTheFile) {
  const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H'};
  const struct {
    const char* what;
    const char* name;
    // A std::string, because some cases contain zero bytes. The binary glTF case gives its length
    // of 28 for the same reason: a plain literal would end at its first zero.
    std::string bytes;
    const char* says;
  } cases[] = {
      {"truncated", "truncated.ply", BinaryPly(1, false), "cut short"},
      {"more faces than bytes", "short.ply", BinaryPly(1000), "cut short"},
      {"header cut short", "header.ply", "ply\nformat ascii 1.0\nelement", "cut short"},
      {"ascii lines missing", "lines.ply",
       "ply\nformat ascii 1.0\nelement vertex 3000\nproperty float x\nend_header\n0\n1\n", "cut short"},
      {"wrong format", "image.ply", Bytes(png, sizeof png), "cannot import"},
      {"not a mesh at all", "notes.obj", "this is a shopping list\nmilk\n", ""},
      {"only points", "points.ply",
       "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
       "property float z\nend_header\n0 0 0\n1 1 1\n",
       ""},
      {"only a line", "line.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n", ""},
      {"absurd coordinates", "far.obj", "v 0 0 0\nv 1e30 0 0\nv 0 1 0\nf 1 2 3\n",
       "not a place in a room"},
      {"empty", "empty.gltf", "", ""},
      {"binary glTF longer than the file", "long.glb",
       std::string("glTF\x02\0\0\0\xe8\x03\0\0\x08\0\0\0JSON{}      ", 28), "the file has 28"},
      {"garbled PLY header", "garbled.ply", "ply\nformat ascii 1.0\nelemrty uchar blue\nend_header\n",
       "a line it does not know"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = Write(c.name, c.bytes);
    auto mesh = ImportMeshFile(path);
    // A fatal check leaves the whole test, so the cases after a file that wrongly loads are not
    // run.
    ASSERT_FALSE(mesh);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the path.
    EXPECT_EQ(mesh.Error().rfind(path.string() + ": ", 0), 0u) << mesh.Error();
    EXPECT_NE(mesh.Error().find(c.says), std::string::npos) << mesh.Error();
  }
  auto missing = ImportMeshFile(_dir / "nowhere.ply");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.Error().find("nowhere.ply: no such mesh file"), std::string::npos);

  MeshImportOptions small;
  // The limit counts triangles after splitting, not faces: the three quads below are under 4 as
  // faces but become 6 triangles.
  small.maxTriangles = 4;
  auto big = ImportMeshFile(
      Write("big.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\nf 1 2 3 4\nf 1 2 3 4\n"),
      small);
  ASSERT_FALSE(big);
  EXPECT_NE(big.Error().find("more than 4 triangles"), std::string::npos) << big.Error();
}

// A material library or buffer named after a folder is missing, not a file to read without end.
TEST_F(MeshImport, FilesNamedInsideAMeshAreRegularFilesOnly) {
  fs::create_directories(_dir / "folder");
  // The material library only affects looks, so the import goes on without it and still yields the
  // triangle.
  auto obj = ImportMeshFile(Write("lib.obj", "mtllib folder\nusemtl red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
  ASSERT_TRUE(obj) << obj.Error();
  EXPECT_EQ(obj->TriangleCount(), 1u);

  // Here the folder stands where the vertex data should be. Without those 36 bytes (three
  // positions of 12) there is no geometry, so this import has to fail.
  const fs::path gltf = Write("buffer.gltf", R"({"asset": {"version": "2.0"}, "scene": 0,
    "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
    "buffers": [{"byteLength": 36, "uri": "folder"}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                   "min": [0, 0, 0], "max": [1, 1, 0]}]})");
  auto buffer = ImportMeshFile(gltf);
  ASSERT_FALSE(buffer);
  EXPECT_EQ(buffer.Error().rfind(gltf.string() + ": ", 0), 0u) << buffer.Error();
}

// What fuzzing found in the importer library (an assertion that aborts, a read past a buffer,
// gigabytes asked for by a 200-byte file, a parse that never ends), kept in the fuzz corpus:
// each ends in a message naming the file, within the limits the import runs under.
TEST_F(MeshImport, HostileFilesEndInAMessageWithinBoundedTimeAndMemory) {
  MeshImportOptions limits;
  limits.maxSeconds = 2.0;
  // 512 shifted left by 20 bits is 512 MiB.
  limits.maxMemoryBytes = std::size_t(512) << 20;
  int hostile = 0;
  // The path is relative, so the test must run from the directory that holds fuzz; if the folder
  // is not there the iterator throws.
  for (const auto& entry : fs::directory_iterator("fuzz/corpus/mesh")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("crash-", 0) != 0 && name.rfind("oom-", 0) != 0 && name.rfind("timeout-", 0) != 0)
      continue;
    ++hostile;
    SCOPED_TRACE(name);
    auto mesh = ImportMeshFile(entry.path(), limits);
    // A file that loads within the limits passes as well; the message is checked only when the
    // import fails.
    if (!mesh) EXPECT_EQ(mesh.Error().rfind(entry.path().string() + ": ", 0), 0u) << mesh.Error();
  }
  // Without this count the test would pass when the loop matched no file at all.
  EXPECT_GE(hostile, 3) << "no reproducers in fuzz/corpus/mesh";
}

}  // namespace
}  // namespace kelvaron
