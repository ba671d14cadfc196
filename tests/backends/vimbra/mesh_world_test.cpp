// Worlds with mesh-file surfaces: loading, ray casts against a scanned desk, and its planes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "backends/vimbra/sensor_simulator.hpp"
#include "backends/vimbra/tum_frame.hpp"
#include "backends/vimbra/tum_import.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "backends/vimbra/world_loader.hpp"
#include "backends/vimbra/world_tracer.hpp"
#include "core/math_ops.hpp"
#include "support/shared_data.hpp"

namespace kelvaron::vimbra {
namespace {

namespace fs = std::filesystem;

// Loaded once and shared by the tests below. After a failed load it stays null, so each caller
// checks it before use.
std::shared_ptr<const World> DeskScan() {
  static std::shared_ptr<const World> world = [] {
    auto loaded = LoadWorld("desk-scan");
    EXPECT_TRUE(loaded) << loaded.Error();
    return loaded ? std::make_shared<const World>(std::move(loaded).Value()) : nullptr;
  }();
  return world;
}

// ---- Mesh files in world files ----

class MeshWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test and process: tests of this fixture run side by side under CTest.
    _dir = fs::temp_directory_path() /
           ("kelvaron_mesh_world_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(_dir);
    // One triangle with red, green and blue corners, in OBJ-style right-handed Y-up axes.
    std::ofstream(_dir / "tri.ply", std::ios::binary)
        << "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
           "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
           "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
           "0 0 0 255 0 0\n1 0 0 0 255 0\n0 1 0 0 0 255\n3 0 1 2\n";
    std::ofstream(_dir / "broken.ply", std::ios::binary) << "ply\nformat ascii 1.0\nelement";
  }
  void TearDown() override { fs::remove_all(_dir); }

  Result<World> Parse(const std::string& surface) const {
    return ParseWorld(R"({"surfaces": [)" + surface +
                          R"(], "cameraPath": {"keyframes": [{"time": 0}]}})",
                      "mesh.json", _dir);
  }
  fs::path _dir;
};

// The file's triangle, turned into the engine's frame, scaled and placed by the surface's pose;
// its corner colours interpolated at the hit and turned linear.
TEST_F(MeshWorld, MeshFilesAreSurfacesWithTheirFrameTransformAndColours) {
  // The corners are the expected world positions after all steps. In the second case the file's
  // corner (1, 0, 0) is scaled to (2, 0, 0) and then moved to (2, 0, 3); moving first would scale
  // the offset too, to z = 6.
  struct Case {
    const char* what;
    std::string json;
    Vec3 corners[3];
  } cases[] = {
      {"y-up files are mirrored in x", R"({"type": "mesh", "file": "tri.ply"})",
       {{0, 0, 0}, {-1, 0, 0}, {0, 1, 0}}},
      {"engine frame as it is, scaled and moved",
       R"({"type": "mesh", "file": "tri.ply", "frame": "engine", "scale": 2, "position": [0, 0, 3]})",
       {{0, 0, 3}, {2, 0, 3}, {0, 2, 3}}},
      {"TUM frame", R"({"type": "mesh", "file": "tri.ply", "frame": "tum", "rotation": [0, 90, 0]})",
       {TumPointToEngine({0, 0, 0}), math::Euler({0, 90, 0}) * TumPointToEngine({1, 0, 0}),
        math::Euler({0, 90, 0}) * TumPointToEngine({0, 1, 0})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto world = Parse(c.json);
    ASSERT_TRUE(world) << world.Error();
    const Surface& s = world->surfaces.at(0);
    ASSERT_EQ(s.triangles.size(), 1u);
    ASSERT_EQ(s.colors.size(), 3u);
    // Vertices are stored without the surface's pose, so it is applied here. Going through the
    // triangle's indices also checks the order of the corners, which has to survive the mirroring.
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(glm::distance(s.pose.TransformPoint(s.vertices[std::size_t(s.triangles[0][std::size_t(k)])]),
                                c.corners[k]),
                  0.0f, 1e-5f);
    // A ray at the triangle's centroid sees the mean of the corner colours, in linear albedo.
    const Vec3 centroid = (c.corners[0] + c.corners[1] + c.corners[2]) / 3.0f;
    // Taken from the expected corners, so the ray starts 1 m off the triangle on the side this
    // normal points to: -z for the mirrored case, +z for the one in engine axes.
    const Vec3 normal = math::Normalized(glm::cross(c.corners[1] - c.corners[0], c.corners[2] - c.corners[0]));
    WorldTracer tracer(std::make_shared<const World>(*world));
    const RayHit hit = tracer.Cast(centroid + normal, -normal);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.distance, 1.0f, 1e-4f);
    ASSERT_TRUE(hit.hasColor);
    EXPECT_NEAR(hit.color.x, hit.color.y, 1e-3f);
    EXPECT_NEAR(hit.color.y, hit.color.z, 1e-3f);
    // This also fixes the order of the steps: corner colours are turned linear before they are
    // interpolated. Interpolating first would turn an sRGB value of 1/3 into about 0.09.
    EXPECT_NEAR(hit.color.x, 1.0f / 3.0f, 0.01f);  // pure corners are the same in linear
  }
}

TEST_F(MeshWorld, BadMeshSurfacesNameTheWorldThePlaceAndTheMeshFile) {
  const struct {
    const char* what;
    const char* json;
    const char* place;
    const char* says;
  } cases[] = {
      {"missing file", R"({"name": "desk", "type": "mesh", "file": "nowhere.ply"})",
       "/surfaces/0/file (surface \"desk\")", "nowhere.ply: no such mesh file"},
      {"damaged file", R"({"type": "mesh", "file": "broken.ply"})",
       "/surfaces/0/file (unnamed surface)", "broken.ply: the PLY header is cut short"},
      {"file and vertices",
       R"({"type": "mesh", "file": "tri.ply", "vertices": [[0, 0, 0]], "triangles": []})",
       "/surfaces/0 (unnamed surface)", "not both"},
      {"unknown frame", R"({"type": "mesh", "file": "tri.ply", "frame": "z-up"})",
       "/surfaces/0/frame (unnamed surface)", "z-up"},
      {"frame without a file",
       R"({"type": "mesh", "frame": "tum", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [[0,1,2]]})",
       "/surfaces/0/frame (unnamed surface)", "belongs to a mesh \"file\""},
      // One coordinate limit for mesh files and inline meshes, after scaling.
      {"file scaled past the limit", R"({"type": "mesh", "file": "tri.ply", "scale": 1e30})",
       "/surfaces/0/scale (unnamed surface)", "vertex 1 lies at (-1e+30, 0, 0) after scaling"},
      {"inline vertex past the limit",
       R"({"type": "mesh", "vertices": [[0,0,0],[1e30,0,0],[0,1,0]], "triangles": [[0,1,2]]})",
       "/surfaces/0/vertices/1 (unnamed surface)", "farther than 100000 m from the origin"},
      {"inline mesh scaled past the limit",
       R"({"type": "mesh", "scale": 1e30, "vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [[0,1,2]]})",
       "/surfaces/0/vertices/1 (unnamed surface)", "after scaling"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto world = Parse(c.json);
    ASSERT_FALSE(world);
    EXPECT_EQ(world.Error().rfind(std::string("mesh.json: ") + c.place + ": ", 0), 0u)
        << world.Error();
    EXPECT_NE(world.Error().find(c.says), std::string::npos) << world.Error();
  }
  auto badPose = ParseWorld(R"({"cameraPath": {"keyframes": [{"time": 0, "tumPose": [0, 0, 0, 0, 0, 0, 2]}]}})",
                            "pose.json");
  ASSERT_FALSE(badPose);
  EXPECT_NE(badPose.Error().find("/cameraPath/keyframes/0/tumPose (keyframe 0): "), std::string::npos)
      << badPose.Error();
}

// Paths in a world file are relative to that file, also when it is named without a folder from
// the folder it is in.
TEST_F(MeshWorld, AWorldNamedWithoutAFolderFindsItsMeshBesideIt) {
  std::ofstream(_dir / "bare.world.json")
      << R"({"surfaces": [{"type": "mesh", "file": "tri.ply"}], "cameraPath": {"keyframes": [{"time": 0}]}})";
  const fs::path before = fs::current_path();
  fs::current_path(_dir);
  auto world = LoadWorld("bare.world.json");
  fs::current_path(before);
  ASSERT_TRUE(world) << world.Error();
  ASSERT_EQ(world->surfaces.size(), 1u);
  EXPECT_EQ(world->surfaces[0].triangles.size(), 1u);
}

// ---- The scanned desk ----

// Nearest hit by testing every triangle (Moller-Trumbore in double), for reference.
float BruteForce(const Surface& s, const Vec3& o, const Vec3& d) {
  double best = std::numeric_limits<double>::infinity();
  const glm::dvec3 od(o), dd(d);
  for (const auto& tri : s.triangles) {
    const glm::dvec3 a(s.pose.TransformPoint(s.vertices[std::size_t(tri[0])]));
    const glm::dvec3 e1 = glm::dvec3(s.pose.TransformPoint(s.vertices[std::size_t(tri[1])])) - a;
    const glm::dvec3 e2 = glm::dvec3(s.pose.TransformPoint(s.vertices[std::size_t(tri[2])])) - a;
    const glm::dvec3 p = glm::cross(dd, e2);
    const double det = glm::dot(e1, p);
    // A determinant near zero means that the ray runs parallel to the triangle or that the
    // triangle has no area. Its sign is not tested, so triangles are hit from both sides.
    if (std::abs(det) < 1e-18) continue;
    const glm::dvec3 t0 = od - a;
    // u and v are the weights of the second and third corners; the hit lies inside when neither is
    // negative and they add up to at most 1.
    const double u = glm::dot(t0, p) / det;
    if (u < 0 || u > 1) continue;
    const glm::dvec3 q = glm::cross(t0, e1);
    const double v = glm::dot(dd, q) / det;
    if (v < 0 || u + v > 1) continue;
    const double t = glm::dot(e2, q) / det;
    // The lower limit drops hits behind the origin or right at it. t is a distance only because
    // the caller passes a direction of length 1. With no hit at all, the result stays infinite.
    if (t > 1e-4 && t < best) best = t;
  }
  return float(best);
}

// Rays from the recording's poses through a grid of pixels: Embree and the tracer's own hierarchy
// both find the hit that testing every triangle finds.
TEST(DeskScan, RaysMatchABruteForceTestOfEveryTriangle) {
  auto world = DeskScan();
  ASSERT_TRUE(world);
  ASSERT_EQ(world->surfaces.size(), 1u);
  const Surface& scan = world->surfaces[0];
  EXPECT_GT(scan.triangles.size(), 100000u);
  EXPECT_EQ(scan.colors.size(), scan.vertices.size());
  const WorldTracer embree(world);
  TracerOptions own;
  // Zero turns Embree off instead of handing it every mesh, as the count of 0 below confirms. The
  // same rays then run through a second implementation.
  own.embreeMinTriangles = 0;
  const WorldTracer bvh(world, own);
  EXPECT_EQ(embree.EmbreeTriangleCount(), scan.triangles.size());
  EXPECT_EQ(bvh.EmbreeTriangleCount(), 0u);

  const CameraIntrinsics k = TumIntrinsics(525, 525, 319.5f, 239.5f, {640, 480});
  int hits = 0, rays = 0;
  // Every ninth recorded pose, each with 5 by 5 pixels (x = 15, 140, 265, 390, 515). The reference
  // tests over 100,000 triangles for each ray, so a denser grid soon gets slow.
  for (std::size_t key = 0; key < world->cameraPath.size(); key += 9) {
    const Pose pose = world->cameraPath[key].pose;
    for (int y = 20; y < 480; y += 110) {
      for (int x = 15; x < 640; x += 125) {
        const Vec3 dir = glm::normalize(pose.rotation * ImagePixelRay(k, Vec2(float(x), float(y))));
        const float truth = BruteForce(scan, pose.position, dir);
        for (const WorldTracer* tracer : {&embree, &bvh}) {
          const RayHit hit = tracer->Cast(pose.position, dir);
          ASSERT_EQ(hit.hit, std::isfinite(truth)) << key << " " << x << " " << y;
          if (!hit.hit) continue;
          // The tolerance is relative to the distance: 0.2 mm at 2 m.
          EXPECT_NEAR(hit.distance, truth, 1e-4f * truth) << key << " " << x << " " << y;
          EXPECT_EQ(hit.surface, 0);
          EXPECT_TRUE(hit.hasColor);
          // A ray can meet the scan's surface from behind, so the normal has to face back along
          // the ray whichever side was hit.
          EXPECT_LT(glm::dot(hit.normal, dir), 0.0f);
        }
        ++rays;
        hits += std::isfinite(truth) ? 1 : 0;
      }
    }
  }
  EXPECT_GT(hits, rays * 3 / 4) << "the recorded views look at the scan";
}

// Flying the recorded path and the free one, the runtime detects the desk top as a horizontal
// plane at the height of the scan's desk-top vertices (fitted independently here: the median
// height of the vertices under the plane's polygon between 0.6 and 0.9 m) and finds the floor.
TEST(DeskScan, DetectsTheDeskTopAndTheFloor) {
  VimbraRuntime::Options options;
  options.orientation = ScreenOrientation::LandscapeLeft;
  options.sensors.cameraSize = {160, 120};
  // Focal length and principal point are in pixels, so they shrink with the image. The divisor 4
  // has to match the ratio of the default image width to the 160 pixels set above.
  options.sensors.focalLength /= 4.0f;
  options.sensors.principalPoint /= 4.0f;
  auto world = DeskScan();
  ASSERT_TRUE(world);
  VimbraRuntime runtime(*world, options);
  std::vector<const IArDetectedPlane*> planes;
  const double end = world->cameraPath.back().time;
  for (double t = 0; t < end; t += 1.0 / 15.0) {
    runtime.Update(1.0 / 15.0);
    runtime.GetPlanes(planes, TrackableQueryFilter::All);
  }
  const IArDetectedPlane* desk = nullptr;
  const IArDetectedPlane* floor = nullptr;
  for (const IArDetectedPlane* p : planes) {
    if (p->SubsumedBy() || p->PlaneType() != DetectedPlaneType::HorizontalUpwardFacing) continue;
    const float y = p->CenterPose().position.y;
    const float area = p->ExtentX() * p->ExtentZ();
    if (y > 0.6f && y < 0.9f && (!desk || area > desk->ExtentX() * desk->ExtentZ())) desk = p;
    if (y < 0.15f) floor = p;
  }
  ASSERT_TRUE(desk);
  EXPECT_TRUE(floor);
  EXPECT_GT(desk->ExtentX() * desk->ExtentZ(), 0.25f);

  std::vector<Vec3> polygon;
  desk->GetBoundaryPolygon(polygon);
  // Even-odd test seen from above, in x and z: each edge crossed on the way towards +x flips the
  // answer. In a unit square the point (0.5, 0.5) crosses only the edge at x = 1, so it is inside.
  // The first condition passes only edges whose ends differ in z, which keeps the divisor from
  // being zero, and counts a corner shared by two edges once.
  auto inside = [&](const Vec3& p) {
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
      const Vec3 a = polygon[i], b = polygon[j];
      if ((a.z > p.z) != (b.z > p.z) && p.x < (b.x - a.x) * (p.z - a.z) / (b.z - a.z) + a.x)
        in = !in;
    }
    return in;
  };
  std::vector<float> heights;
  const Surface& scan = world->surfaces[0];
  for (const Vec3& v : scan.vertices) {
    const Vec3 w = scan.pose.TransformPoint(v);
    if (w.y > 0.6f && w.y < 0.9f && inside(w)) heights.push_back(w.y);
  }
  ASSERT_GT(heights.size(), 100u);
  // Puts the middle value in its sorted place without sorting the rest. A median moves little when
  // some vertices in the height band belong to things on the desk.
  std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2), heights.end());
  EXPECT_NEAR(desk->CenterPose().position.y, heights[heights.size() / 2], 0.02f);
}

// The scan's simulated depth along the recording's own poses against the depth the Kinect measured
// in those frames, imported as a dataset: the two frame conversions (the mesh's and the poses')
// agree when the median difference over pixels valid in both is at most 2 cm.
TEST(DeskScan, SimulatedDepthMatchesTheRecordedDepth) {
  const std::string folder = SharedTestData("tum-fr1-rpy").string();
  if (!fs::exists(fs::path(folder) / "groundtruth.txt")) GTEST_SKIP() << "no sample recording";
  auto world = DeskScan();
  ASSERT_TRUE(world);
  auto sequence = ReadTumSequence(folder);
  ASSERT_TRUE(sequence) << sequence.Error();
  const SensorConfig sensors = TumSensorConfig(*sequence, {160, 120});
  SensorSimulator sim(world, sensors);
  for (std::size_t i : {0u, 20u, 40u, 60u, 89u}) {
    SCOPED_TRACE(i);
    auto frame = LoadTumFrame(*sequence, i, sensors, 1'000'000'000);
    ASSERT_TRUE(frame) << frame.Error();
    ASSERT_TRUE(frame->depth);
    const DepthScan scan = sim.Scan(frame->sensorPose);
    std::vector<float> differences;
    for (std::size_t k = 0; k < scan.depth.size(); ++k) {
      const std::uint16_t mm = frame->depth->millimetres[k];
      if (mm == 0 || scan.depth[k] <= 0.0f) continue;
      differences.push_back(std::abs(float(mm) / 1000.0f - scan.depth[k]));
    }
    ASSERT_GT(differences.size(), scan.depth.size() / 2);
    std::nth_element(differences.begin(), differences.begin() + std::ptrdiff_t(differences.size() / 2),
                     differences.end());
    EXPECT_LE(differences[differences.size() / 2], 0.02f);
    RecordProperty("MedianDifferenceMmFrame" + std::to_string(i),
                   std::to_string(1000.0f * differences[differences.size() / 2]));
  }
}

}  // namespace
}  // namespace kelvaron::vimbra
