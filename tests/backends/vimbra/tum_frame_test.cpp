#include "backends/vimbra/tum_frame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <glm/gtc/quaternion.hpp>

#include "backends/vimbra/view_geometry.hpp"
#include "core/image.hpp"
#include "support/shared_data.hpp"

namespace kelvaron::vimbra {
namespace {

namespace fs = std::filesystem;

const fs::path kRecording = SharedTestData("tum-fr1-rpy");

struct TumPose {
  Vec3 position;
  Quat rotation;  // (w, x, y, z) as glm constructs it
};

// Rotation of a right-handed TUM pose applied to a camera point, written out from the quaternion
// so that the test does not lean on the code under test.
Vec3 TumTransform(const TumPose& pose, const Vec3& p) {
  return pose.position + glm::mat3_cast(pose.rotation) * p;
}

const std::vector<TumPose> kPoses = {
    // First lines of the recording's ground truth, and two made-up ones (a quarter turn, none).
    {{1.2747f, 0.6438f, 1.4750f}, glm::normalize(Quat(-0.2308f, 0.6971f, 0.6327f, -0.2461f))},
    {{1.3117f, 0.6209f, 1.5937f}, glm::normalize(Quat(-0.1f, 0.69f, 0.64f, -0.3f))},
    {{0, 0, 0}, Quat(std::sqrt(0.5f), 0, 0, std::sqrt(0.5f))},
    {{0.5f, -1, 2}, Quat(1, 0, 0, 0)},
};

// A point the camera sees lands on the same world point along both paths; the pose stays a
// proper rotation; its forward axis is the TUM optical axis and its up axis TUM's -y.
TEST(TumFrame, PointsAndPosesAgree) {
  const Vec3 seen[] = {{0, 0, 1}, {0.3f, -0.2f, 2.5f}, {-1, 0.7f, 0.4f}};
  for (const TumPose& tum : kPoses) {
    const Pose engine = TumPoseToEngine(tum.position, tum.rotation);
    EXPECT_NEAR(glm::determinant(glm::mat3_cast(engine.rotation)), 1.0f, 1e-5f);
    for (const Vec3& p : seen) {
      const Vec3 direct = TumPointToEngine(TumTransform(tum, p));
      const Vec3 viaPose = engine.TransformPoint(TumCameraPointToEngine(p));
      EXPECT_NEAR(glm::distance(direct, viaPose), 0.0f, 1e-5f);
    }
    const Vec3 tumForward = glm::mat3_cast(tum.rotation) * Vec3(0, 0, 1);
    const Vec3 tumDown = glm::mat3_cast(tum.rotation) * Vec3(0, 1, 0);
    EXPECT_NEAR(glm::distance(engine.Forward(), TumPointToEngine(tumForward)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(engine.Up(), -TumPointToEngine(tumDown)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(EnginePointToTum(engine.position), tum.position), 0.0f, 1e-6f);
    // And back: the same camera-to-world mapping (a quaternion or its negative).
    const Pose back = EnginePoseToTum(engine);
    EXPECT_NEAR(glm::distance(back.position, tum.position), 0.0f, 1e-6f);
    EXPECT_NEAR(std::abs(glm::dot(back.rotation, glm::normalize(tum.rotation))), 1.0f, 1e-5f);
  }
  // Quaternion components in file order (qx qy qz qw) and unnormalised input.
  const Pose a = TumPoseToEngine({1, 2, 3}, 0.6971f, 0.6327f, -0.2461f, -0.2308f);
  const Pose b = TumPoseToEngine({1, 2, 3}, 2.0f * 0.6971f, 2.0f * 0.6327f, -2.0f * 0.2461f,
                                 -2.0f * 0.2308f);
  EXPECT_NEAR(glm::distance(a.Forward(), TumPoseToEngine({1, 2, 3}, kPoses[0].rotation).Forward()),
              0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(a.Forward(), b.Forward()), 0.0f, 1e-5f);
  EXPECT_EQ(TumPointToEngine({1, 2, 3}), Vec3(1, 3, 2));  // TUM up (+z) is the engine's +Y
}

// A TUM pixel back-projected with TUM's formula and the engine's pixel ray through the same
// intrinsics are the same ray once converted.
TEST(TumFrame, PixelRaysAgree) {
  const CameraIntrinsics k = TumIntrinsics(517.3f, 516.5f, 318.6f, 255.3f, {640, 480});
  for (const Vec2 pixel : {Vec2(0, 0), Vec2(639, 479), Vec2(100, 400), Vec2(318.6f, 255.3f)}) {
    const float z = 1.7f;
    const Vec3 tum((pixel.x - 318.6f) * z / 517.3f, (pixel.y - 255.3f) * z / 516.5f, z);
    const Vec3 engine = ImagePixelRay(k, pixel) * z;
    EXPECT_NEAR(glm::distance(engine, TumCameraPointToEngine(tum)), 0.0f, 1e-5f);
  }
}

// ---- Against the recording itself ----

std::map<double, TumPose> ReadGroundTruth() {
  std::map<double, TumPose> poses;
  std::ifstream in(kRecording / "groundtruth.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    double t;
    float tx, ty, tz, qx, qy, qz, qw;
    s >> t >> tx >> ty >> tz >> qx >> qy >> qz >> qw;
    poses[t] = {{tx, ty, tz}, Quat(qw, qx, qy, qz)};
  }
  return poses;
}

std::vector<std::pair<double, std::string>> ReadDepthFrames() {
  std::vector<std::pair<double, std::string>> frames;
  std::ifstream in(kRecording / "associations.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    double rgbTime, depthTime;
    std::string rgb, depth;
    s >> rgbTime >> rgb >> depthTime >> depth;
    frames.emplace_back(depthTime, depth);
  }
  return frames;
}

Pose NearestEnginePose(const std::map<double, TumPose>& poses, double t) {
  auto it = poses.lower_bound(t);
  if (it == poses.end() || (it != poses.begin() && t - std::prev(it)->first < it->first - t))
    it = std::prev(it);
  return TumPoseToEngine(it->second.position, it->second.rotation);
}

// Recorded depth taken through the engine's frames: one frame's depth, back-projected into the
// engine's world, lands where a frame 10 degrees away measured it, and the points of the desk lie
// flat (a horizontal plane, under the camera) in the engine's Y-up world.
TEST(TumFrame, RecordedDepthLandsConsistentlyInTheEngineWorld) {
  if (!fs::exists(kRecording / "groundtruth.txt")) GTEST_SKIP() << "no sample recording";
  const auto poses = ReadGroundTruth();
  const auto frames = ReadDepthFrames();
  ASSERT_GE(frames.size(), 46u);
  const CameraIntrinsics k = TumIntrinsics(525.0f, 525.0f, 319.5f, 239.5f, {640, 480});
  const auto from = ReadPng16((kRecording / frames[0].second).string());
  const auto to = ReadPng16((kRecording / frames[45].second).string());
  ASSERT_TRUE(from.Ok() && to.Ok());
  const Pose a = NearestEnginePose(poses, frames[0].first);
  const Pose b = NearestEnginePose(poses, frames[45].first);

  std::vector<float> differences, heights;
  for (int y = 0; y < 480; y += 4) {
    for (int x = 0; x < 640; x += 4) {
      const std::uint16_t raw = from->At(x, y);
      if (raw == 0) continue;
      const Vec3 world = a.TransformPoint(ImagePixelRay(k, Vec2(float(x), float(y))) * (raw / 5000.0f));
      heights.push_back(world.y);
      const Vec3 local = b.InverseTransformPoint(world);
      if (local.z < 0.1f) continue;
      const int u = int(std::lround(k.PrincipalPoint.x + k.FocalLength.x * local.x / local.z));
      const int v = int(std::lround(k.PrincipalPoint.y - k.FocalLength.y * local.y / local.z));
      if (u < 0 || v < 0 || u >= 640 || v >= 480 || to->At(u, v) == 0) continue;
      differences.push_back(std::abs(to->At(u, v) / 5000.0f - local.z));
    }
  }
  ASSERT_GT(differences.size(), heights.size() / 2);
  std::nth_element(differences.begin(), differences.begin() + differences.size() / 2,
                   differences.end());
  EXPECT_LT(differences[differences.size() / 2], 0.03f);

  // The desk: the fullest 2 cm height band holds a large share of the points, lies under both
  // camera positions and between half a metre and a metre (a desk's height above the floor, whose
  // TUM height is about 0).
  std::map<int, int> bands;
  for (float h : heights) ++bands[int(std::floor(h / 0.02f))];
  const auto fullest = std::max_element(bands.begin(), bands.end(),
                                        [](auto& l, auto& r) { return l.second < r.second; });
  const float deskHeight = (float(fullest->first) + 0.5f) * 0.02f;
  EXPECT_GT(float(fullest->second), 0.08f * float(heights.size()));
  EXPECT_GT(deskHeight, 0.5f);
  EXPECT_LT(deskHeight, 1.0f);
  EXPECT_LT(deskHeight, a.position.y - 0.3f);
  EXPECT_LT(deskHeight, b.position.y - 0.3f);
  EXPECT_LT(a.Forward().y, 0.0f);  // looking down at it
}

}  // namespace
}  // namespace kelvaron::vimbra
