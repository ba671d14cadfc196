// Datasets leave Kelvaron readable: a TUM export imports back to the same raw depth (to the
// millimetre), poses and intrinsics; Open3D reads the Open3D export, and one frame's depth carried
// through its poses lands on another frame's depth; an export never writes into a folder in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "backends/vimbra/dataset_reader.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "program.hpp"

namespace kelvaron::testing {
namespace {

namespace fs = std::filesystem;
using vimbra::DatasetFrame;
using vimbra::DatasetReader;

std::vector<DatasetFrame> ReadAll(const fs::path& path, vimbra::DatasetHeader* header = nullptr) {
  auto reader = DatasetReader::Open(path.string());
  EXPECT_TRUE(reader) << reader.Error();
  if (!reader) return {};
  if (header) *header = (*reader)->Header();
  std::vector<DatasetFrame> frames;
  DatasetFrame f;
  while ((*reader)->Read(f) == DatasetReader::Next::Frame) frames.push_back(f);
  return frames;
}

// The world's up as a sensor pose sees it.
Vec3 UpInSensor(const Pose& p) { return glm::inverse(p.rotation) * Vec3(0, 1, 0); }

// The recording's inertial sensor went out as accelerometer.txt, in the axes TUM's files use:
// the export imported without its ground truth holds the camera level as the recorded poses were.
void ExpectHeldLevelAsRecorded(const fs::path& tum, const std::vector<DatasetFrame>& recorded, std::size_t skip) {
  ASSERT_TRUE(fs::is_regular_file(tum / "accelerometer.txt"));
  std::size_t samples = 0;
  for (const DatasetFrame& f : recorded) samples += f.imu.size();
  EXPECT_NEAR(double(samples), 200.0 * double(recorded.size()) / 30.0, 10.0) << "200 a second, in the records";
  const fs::path untracked = tum.parent_path() / "fr1_untracked";
  fs::create_directories(untracked);
  for (const auto& entry : fs::directory_iterator(tum))
    if (entry.path().filename() != "groundtruth.txt") fs::create_symlink(entry.path(), untracked / entry.path().filename());
  const fs::path level = tum.parent_path() / "level.mp4";
  Outcome imported = RunProgram("dataset import-tum " + untracked.string() + " --out " + level.string());
  ASSERT_EQ(imported.exitCode, 0) << imported.output;
  EXPECT_NE(imported.output.find("tilted as accelerometer.txt says"), std::string::npos) << imported.output;
  const std::vector<DatasetFrame> held = ReadAll(level);
  ASSERT_EQ(held.size() + skip, recorded.size());
  std::vector<float> degrees;
  for (std::size_t i = 0; i < held.size(); ++i)
    degrees.push_back(glm::degrees(std::acos(std::min(1.0f, glm::dot(UpInSensor(held[i].sensorPose), UpInSensor(recorded[i + skip].sensorPose))))));
  std::sort(degrees.begin(), degrees.end());
  EXPECT_LT(degrees[degrees.size() / 2], 1.5f);  // 0.9 degrees here: bias, motion, the 0.2 s mean
  EXPECT_LT(degrees.back(), 3.0f);
}

class DatasetExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    _dir = new ScratchDir("dataset_export");
    // The phone profile: holes, noise and raw depth at its own rate, as a user records.
    Outcome recorded = RunProgram("dataset record --world room --frames 24 --out " + Phone().string());
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
  }
  static void TearDownTestSuite() {
    delete _dir;
    _dir = nullptr;
  }
  static fs::path Dir() { return _dir->Path(); }
  static fs::path Phone() { return Dir() / "phone.mp4"; }
  static ScratchDir* _dir;
};
ScratchDir* DatasetExport::_dir = nullptr;

TEST_F(DatasetExport, ATumExportImportsBackToTheSameDepthPosesAndIntrinsics) {
  const fs::path tum = Dir() / "tum";
  Outcome exported = RunProgram("dataset export " + Phone().string() + " --format tum --out " + tum.string());
  ASSERT_EQ(exported.exitCode, 0) << exported.output;
  for (const char* file : {"rgb.txt", "depth.txt", "associations.txt", "groundtruth.txt", "camera.json"})
    EXPECT_TRUE(fs::is_regular_file(tum / file)) << file;
  vimbra::DatasetHeader original;
  const std::vector<DatasetFrame> before = ReadAll(Phone(), &original);
  const Vec2i depthSize = original.sensors.depthSize;

  const fs::path back = Dir() / "back.mp4";
  Outcome imported = RunProgram("dataset import-tum " + tum.string() + " --out " + back.string() + " --depth " +
                                std::to_string(depthSize.x) + "x" + std::to_string(depthSize.y));
  ASSERT_EQ(imported.exitCode, 0) << imported.output;
  EXPECT_NE(imported.output.find("from the folder's camera.json"), std::string::npos) << imported.output;
  vimbra::DatasetHeader header;
  const std::vector<DatasetFrame> after = ReadAll(back, &header);
  // Frames before the first raw depth image had no depth to pair with.
  ASSERT_GT(after.size(), before.size() - 3);
  ASSERT_LE(after.size(), before.size());
  const std::size_t skip = before.size() - after.size();

  // The camera image's and the depth image's pixel intrinsics come back.
  const auto space = [](const vimbra::DatasetHeader& h) {
    return vimbra::TextureSpace({h.sensors.focalLength, h.sensors.principalPoint, h.sensors.cameraSize}, h.sensors.depthSize);
  };
  for (auto which : {&vimbra::TextureSpace::ImageIntrinsics}) {
    const CameraIntrinsics a = (space(original).*which)(), b = (space(header).*which)();
    EXPECT_NEAR(glm::distance(a.FocalLength, b.FocalLength), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(a.PrincipalPoint, b.PrincipalPoint), 0.0f, 1e-3f);
  }
  EXPECT_NEAR(glm::distance(space(original).Depth().PrincipalPoint, space(header).Depth().PrincipalPoint), 0.0f, 1e-3f);

  long long pixels = 0, exact = 0, off = 0, beyond = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const DatasetFrame& a = before[i + skip];
    const DatasetFrame& b = after[i];
    EXPECT_NEAR(double((b.timestampNs - after[0].timestampNs) - (a.timestampNs - before[skip].timestampNs)), 0.0, 1000.0);
    EXPECT_NEAR(glm::distance(a.sensorPose.position, b.sensorPose.position), 0.0f, 1e-4f);
    EXPECT_NEAR(std::abs(glm::dot(a.sensorPose.rotation, b.sensorPose.rotation)), 1.0f, 1e-6f);
    ASSERT_TRUE(a.raw && b.raw);
    ASSERT_EQ(b.raw->depth.width, depthSize.x);
    for (int y = 0; y < depthSize.y; ++y)
      for (int x = 0; x < depthSize.x; ++x) {
        const std::uint16_t was = a.raw->depth.At(x, y), is = b.raw->depth.At(x, y);
        // The last column and row look just past the colour image's edge (the depth images own
        // UV cells of 1 / (size - 1)), where a depth image registered to it has no pixels.
        if (x == depthSize.x - 1 || y == depthSize.y - 1) {
          beyond += is != 0;
          continue;
        }
        pixels += was != 0;
        exact += was != 0 && was == is;
        off += std::abs(int(was) - int(is)) > 1;
      }
  }
  EXPECT_GT(pixels, 0);
  ExpectHeldLevelAsRecorded(tum, before, skip);
  EXPECT_EQ(off, 0) << "raw depth comes back to the millimetre, holes as holes";
  EXPECT_EQ(exact, pixels);
  EXPECT_EQ(beyond, 0);
}

// Open3D reads the export itself: its intrinsics, trajectory and images.
Outcome Reproject(const fs::path& folder, int from, int to) {
  return RunShell("/usr/bin/python3 tests/app/open3d_reprojection.py " + folder.string() + " " +
                           std::to_string(from) + " " + std::to_string(to) + " 2>&1");
}

TEST_F(DatasetExport, OpenThreeDReadsTheExportAndItsDepthReprojects) {
  if (std::system("/usr/bin/python3 -c 'import open3d' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Open3D for /usr/bin/python3";
  const fs::path ideal = Dir() / "ideal.mp4";
  ASSERT_EQ(RunProgram("dataset record --world room --frames 30 --sensor ideal --out " + ideal.string()).exitCode, 0);
  const struct {
    fs::path dataset;
    int from, to;
    double median;  // metres
  } cases[] = {
      {ideal, 5, 15, 0.002},  // exact depth: what is left is interpolation (0.4 mm here)
      {ideal, 0, 29, 0.002},
      {Phone(), 5, 15, 0.015},  // the phone's noise and lag: about a centimetre
  };
  for (const auto& c : cases) {
    const fs::path out = Dir() / ("open3d-" + c.dataset.stem().string());
    if (!fs::exists(out)) {
      Outcome exported = RunProgram("dataset export " + c.dataset.string() + " --format open3d --out " + out.string());
      ASSERT_EQ(exported.exitCode, 0) << exported.output;
    }
    Outcome o = Reproject(out, c.from, c.to);
    SCOPED_TRACE(c.dataset.stem().string() + " " + std::to_string(c.from) + " -> " + std::to_string(c.to) + ": " + o.output);
    ASSERT_EQ(o.exitCode, 0);
    const auto result = nlohmann::json::parse(o.output.substr(o.output.find('{')));
    EXPECT_GT(result["compared"].get<int>(), 2000);
    EXPECT_LT(result["median"].get<double>(), c.median);
  }
}

TEST_F(DatasetExport, RefusesAFolderInUseAndBadFormats) {
  const fs::path used = Dir() / "used";
  fs::create_directories(used);
  std::ofstream(used / "notes.txt") << "mine";
  const struct {
    std::string args;
    int code;
    const char* says;
  } cases[] = {
      {"dataset export " + Phone().string() + " --out " + used.string(), 1, "exists and is not an empty folder"},
      {"dataset export " + Phone().string() + " --format ply --out " + (Dir() / "x").string(), 2, "--format: ply not in {tum,open3d}"},
      {"dataset export " + Phone().string(), 2, "--out is required"},
      {"dataset export " + (Dir() / "none.mp4").string() + " --out " + (Dir() / "y").string(), 1, "Export failed"},
  };
  for (const auto& c : cases) {
    Outcome o = RunProgram(c.args);
    EXPECT_EQ(o.exitCode, c.code) << c.args << "\n" << o.output;
    EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
  }
  EXPECT_EQ(ReadText(used / "notes.txt"), "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator(used), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kelvaron::testing
