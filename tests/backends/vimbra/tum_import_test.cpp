// TUM RGB-D frames as the importer makes them: the raw depth of one frame, carried into the world
// by its pose and back into a neighbouring frame, lands on that frame's measured depth within
// the sensor's noise; confidence marks exactly the measured pixels; the camera image keeps the
// sequence's calibrated pixel rays; without ground truth the camera is held level, tilted as the
// accelerometer says; lists and images that are wrong, or not files at all, name their place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>

#include "backends/vimbra/tum_import.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "core/image.hpp"
#include "support/shared_data.hpp"

namespace kelvaron::vimbra {
namespace {

namespace fs = std::filesystem;

const fs::path kSequence = SharedTestData("tum-fr1-rpy");

// SetUp loads the sequence anew for each test and derives the sensor configuration from it, so
// that order matters. Without the shared folder it skips, and the test body does not run.
class TumImport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSequence)) GTEST_SKIP() << "no shared data at " << kSequence;
    auto seq = ReadTumSequence(kSequence.string());
    ASSERT_TRUE(seq) << seq.Error();
    sequence = std::move(seq).Value();
    sensors = TumSensorConfig(sequence, {160, 120});
  }
  DatasetFrame Frame(std::size_t i) {
    auto f = LoadTumFrame(sequence, i, sensors, 1'000'000'000);
    EXPECT_TRUE(f) << f.Error();
    return std::move(f).Value();
  }
  TumSequence sequence;
  SensorConfig sensors;
};

TEST_F(TumImport, ReadsTheSequenceWithItsCalibration) {
  EXPECT_EQ(sequence.entries.size(), 90u);
  EXPECT_TRUE(sequence.camera.calibrated);
  EXPECT_EQ(sequence.camera.name, "freiburg1") << "the folder's name says fr1";
  EXPECT_EQ(sequence.imageSize, Vec2i(640, 480));
  EXPECT_GT(sequence.groundTruth.size(), 300u);
  const TextureSpace space({sensors.focalLength, sensors.principalPoint, sensors.cameraSize}, sensors.depthSize);
  const CameraIntrinsics image = space.ImageIntrinsics();
  EXPECT_NEAR(image.FocalLength.x, 517.3f, 1e-2f);
  EXPECT_NEAR(image.FocalLength.y, 516.5f, 1e-2f);
  EXPECT_NEAR(image.PrincipalPoint.x, 318.6f, 1e-2f);
  EXPECT_NEAR(image.PrincipalPoint.y, 255.3f, 1e-2f);
}

// Each measured pixel of frame i goes to the world through that frame's own raw sensor pose, then
// through the inverse of the next frame's pose, and the depth expected there is compared with the
// depth stored there.
TEST_F(TumImport, DepthReprojectsOntoTheNeighbouringFrame) {
  const TextureSpace space({sensors.focalLength, sensors.principalPoint, sensors.cameraSize}, sensors.depthSize);
  const CameraIntrinsics intr = space.Depth();
  for (std::size_t i : {0u, 20u, 44u, 70u}) {
    SCOPED_TRACE("frames " + std::to_string(i) + " and " + std::to_string(i + 1));
    const DatasetFrame a = Frame(i), b = Frame(i + 1);
    ASSERT_TRUE(a.raw && b.raw);
    std::vector<float> errors;
    int measured = 0;
    // These bounds, and those checked on u and v below, repeat the 160 by 120 depth size set in
    // SetUp and must change with it.
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 160; ++x) {
        const std::uint16_t mm = a.raw->depth.At(x, y);
        if (!mm) continue;
        ++measured;
        // The pixel ray has z = 1, so scaling it by the depth in metres gives the point: 1500 mm
        // puts it 1.5 m along the axis.
        const Vec3 world = a.rawSensorPose.TransformPoint(ImagePixelRay(intr, Vec2(x, y)) * (mm * 0.001f));
        const Vec3 local = b.rawSensorPose.InverseTransformPoint(world);
        // Points behind the camera or almost in its plane cannot be divided by z meaningfully.
        if (local.z <= 0.1f) continue;
        const int u = int(std::lround(intr.PrincipalPoint.x + intr.FocalLength.x * local.x / local.z));
        // The minus sign is needed because y points up in camera space while image rows count
        // downwards.
        const int v = int(std::lround(intr.PrincipalPoint.y - intr.FocalLength.y * local.y / local.z));
        if (u < 0 || v < 0 || u >= 160 || v >= 120) continue;
        if (const std::uint16_t there = b.raw->depth.At(u, v)) errors.push_back(std::abs(there * 0.001f - local.z));
      }
    }
    // This also ensures that errors is not empty before the quantiles index into it.
    ASSERT_GT(errors.size(), std::size_t(measured) / 2) << "most points stay in view";
    std::sort(errors.begin(), errors.end());
    const float median = errors[errors.size() / 2];
    EXPECT_LT(median, 0.015f) << "the Kinect's noise at 1 to 3 m is a centimetre or so";
    // Wrong poses (the inverse convention, or a mirrored world) put points tens of centimetres off.
    EXPECT_LT(errors[errors.size() * 3 / 4], 0.05f);
  }
}

TEST_F(TumImport, ConfidenceMarksTheMeasurementsAndDepthFillsSmallHoles) {
  const DatasetFrame f = Frame(10);
  int holes = 0, filled = 0;
  for (std::size_t i = 0; i < f.raw->depth.millimetres.size(); ++i) {
    const bool measuredHere = f.raw->depth.millimetres[i] != 0;
    EXPECT_EQ(measuredHere, f.raw->confidence.values[i] != 0) << "pixel " << i;
    holes += !measuredHere;
    // Counts pixels that are zero in the raw depth but not in the smoothed one; both share the
    // same index.
    filled += !measuredHere && f.depth->millimetres[i] != 0;
  }
  EXPECT_GT(holes, 0) << "raw depth keeps the sensor's holes";
  EXPECT_GT(filled, 0) << "the smoothed depth fills some of them";
  // Depth is in millimetres along the axis: the desk at about a metre.
  std::vector<std::uint16_t> valid;
  // Holes are left out, since their zeros would pull the median down.
  for (std::uint16_t mm : f.raw->depth.millimetres)
    if (mm) valid.push_back(mm);
  std::nth_element(valid.begin(), valid.begin() + std::ptrdiff_t(valid.size() / 2), valid.end());
  EXPECT_GT(valid[valid.size() / 2], 600);
  EXPECT_LT(valid[valid.size() / 2], 3500);
}

// The angle between the world's up as two sensor poses see it, in degrees.
float TiltError(const Pose& a, const Pose& b) {
  const Vec3 upA = glm::inverse(a.rotation) * Vec3(0, 1, 0), upB = glm::inverse(b.rotation) * Vec3(0, 1, 0);
  return glm::degrees(std::acos(std::clamp(glm::dot(upA, upB), -1.0f, 1.0f)));
}

// The sequence without its ground truth: the same images and lists, linked.
fs::path WithoutGroundTruth(const fs::path& dir, bool accelerometer) {
  fs::create_directories(dir);
  for (const char* name : {"rgb", "depth", "associations.txt", "accelerometer.txt"})
    if (accelerometer || std::string(name) != "accelerometer.txt") fs::create_symlink(fs::absolute(kSequence / name), dir / name);
  return dir;
}

TEST_F(TumImport, WithoutGroundTruthTheCameraIsHeldLevelAsGravityPulls) {
  const fs::path root = fs::temp_directory_path() / ("kelvaron-tum-nogt-" + std::to_string(::getpid()));
  const fs::path tilted = WithoutGroundTruth(root / "fr1-tilted", true);
  const fs::path upright = WithoutGroundTruth(root / "fr1-upright", false);
  auto held = ReadTumSequence(tilted.string());
  ASSERT_TRUE(held) << held.Error();
  EXPECT_TRUE(held->groundTruth.empty());
  EXPECT_GT(held->accelerometer.size(), 1000u);
  EXPECT_FALSE(TumDatasetHeader(*held, sensors).posesTracked);
  EXPECT_TRUE(TumDatasetHeader(sequence, sensors).posesTracked);
  // The camera looks down at the desk by some 50 degrees: the accelerometer's gravity puts the
  // held camera's tilt within a few degrees of the motion-capture truth; yaw and place stay put.
  std::vector<float> errors;
  for (std::size_t i = 0; i < sequence.entries.size(); i += 5) {
    const std::int64_t ns = sequence.entries[i].rgbNs;
    const Pose truth = TumPoseAt(sequence, ns), level = TumPoseAt(*held, ns);
    errors.push_back(TiltError(truth, level));
    EXPECT_EQ(level.position, Vec3(0.0f));
    EXPECT_NEAR(level.Forward().x, 0.0f, 1e-5f) << "no yaw";
  }
  std::sort(errors.begin(), errors.end());
  EXPECT_LT(errors[errors.size() / 2], 5.0f);  // 3.7 degrees here
  EXPECT_LT(errors.back(), 8.0f);
  EXPECT_GT(TiltError(TumPoseAt(sequence, sequence.entries[0].rgbNs), Pose{}), 30.0f) << "the truth is far from upright";
  // Without an accelerometer: upright, looking along the horizontal.
  auto plain = ReadTumSequence(upright.string());
  ASSERT_TRUE(plain) << plain.Error();
  const Pose still = TumPoseAt(*plain, plain->entries[3].rgbNs);
  EXPECT_NEAR(glm::distance(still.Forward(), Vec3(0, 0, 1)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(still.Up(), Vec3(0, 1, 0)), 0.0f, 1e-5f);
  fs::remove_all(root);
}

// A small sequence folder written by the test: PNGs of any size and the lists as given.
class TumFolder {
 public:
  TumFolder() : _dir(fs::temp_directory_path() / ("kelvaron-tum-" + std::to_string(::getpid())) / "fr1_case") {
    fs::remove_all(_dir.parent_path());
    fs::create_directories(_dir / "rgb");
    fs::create_directories(_dir / "depth");
    Image("a", 8, 6);
    Image("b", 8, 6);
  }
  ~TumFolder() { fs::remove_all(_dir.parent_path()); }
  void Image(const std::string& name, int w, int h) const {
    (void)WritePng((_dir / "rgb" / (name + ".png")).string(), kelvaron::Image8(w, h, 3));
    kelvaron::Image16 depth(w, h);
    std::fill(depth.pixels.begin(), depth.pixels.end(), std::uint16_t(5000));
    (void)WritePng((_dir / "depth" / (name + ".png")).string(), depth);
  }
  void Write(const std::string& file, const std::string& text) const { std::ofstream(_dir / file) << text; }
  const fs::path& Dir() const { return _dir; }

 private:
  fs::path _dir;
};

const char* kPairs = "# rgb depth\n1.0 rgb/a.png 1.01 depth/a.png\n1.1 rgb/b.png 1.11 depth/b.png\n";

TEST(TumImportErrors, BadListsNameTheirFileAndLine) {
  const struct {
    const char* name;
    std::map<std::string, std::string> files;
    std::string says;  // after the folder's path
  } cases[] = {
      {"short row", {{"associations.txt", "# header\n1.5 rgb/a.png 1.6\n"}}, "associations.txt:2: expected 4 fields"},
      {"outside", {{"associations.txt", "1.5 ../../etc/passwd 1.6 depth/a.png\n"}}, "associations.txt:1: image lists may only name files inside the folder"},
      {"past int64", {{"associations.txt", "9223372037 rgb/a.png 1.6 depth/a.png\n"}}, "associations.txt:1: bad timestamp \"9223372037\""},
      {"past 2096", {{"rgb.txt", "4000000001.5 rgb/a.png\n"}, {"depth.txt", "1 depth/a.png\n"}}, "rgb.txt:1: bad timestamp"},
      {"empty list", {{"associations.txt", "# nothing\n"}}, "associations.txt: no colour and depth image pairs listed"},
      {"unpaired", {{"rgb.txt", "1.0 rgb/a.png\n"}, {"depth.txt", "2.0 depth/a.png\n"}}, "rgb.txt and "},
      {"nan pose", {{"associations.txt", kPairs}, {"groundtruth.txt", "1.0 0 0 0 0 0 0 1\n1.05 0 nan 0 0 0 0 1\n"}}, "groundtruth.txt:2: a pose \"t tx ty tz qx qy qz qw\" needs finite numbers, got \"nan\""},
      {"zero quaternion", {{"associations.txt", kPairs}, {"groundtruth.txt", "1.0 0 0 0 0 0 0 0\n"}}, "groundtruth.txt:1: the rotation's quaternion is zero"},
      {"bad accelerometer", {{"associations.txt", kPairs}, {"accelerometer.txt", "1.0 0 9.8\n"}}, "accelerometer.txt:1: expected 4 fields"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TumFolder folder;
    for (const auto& [file, text] : c.files) folder.Write(file, text);
    auto seq = ReadTumSequence(folder.Dir().string());
    ASSERT_FALSE(seq);
    EXPECT_NE(seq.Error().find((folder.Dir() / c.says).string()), std::string::npos) << seq.Error();
  }
}

TEST(TumImportErrors, ImagesOfAnotherSizeAreNamed) {
  TumFolder folder;
  folder.Write("associations.txt", kPairs);
  folder.Image("b", 8, 5);
  auto seq = ReadTumSequence(folder.Dir().string(), "fr1");
  ASSERT_TRUE(seq) << seq.Error();
  EXPECT_EQ(seq->imageSize, Vec2i(8, 6)) << "frame 0's size";
  const SensorConfig sensors = TumSensorConfig(*seq, {4, 3});
  ASSERT_TRUE(LoadTumFrame(*seq, 0, sensors, 1'000'000'000));
  auto second = LoadTumFrame(*seq, 1, sensors, 1'000'000'000);
  ASSERT_FALSE(second);
  EXPECT_NE(second.Error().find((folder.Dir() / "rgb/b.png").string() + ": frame 1 (" +
                                (folder.Dir() / "associations.txt").string() + ":3) is 8 x 5, not 8 x 6"),
            std::string::npos)
      << second.Error();
}

// What is not a regular file in a list's place is refused, never read (a FIFO would block) nor
// taken for "no ground truth".
TEST(TumImportErrors, ListsThatAreNotFilesAreRefused) {
  {
    TumFolder folder;
    folder.Write("associations.txt", kPairs);
    fs::create_directories(folder.Dir() / "groundtruth.txt");
    auto seq = ReadTumSequence(folder.Dir().string());
    ASSERT_FALSE(seq);
    EXPECT_NE(seq.Error().find("groundtruth.txt: not a regular file"), std::string::npos) << seq.Error();
  }
  TumFolder folder;
  const fs::path fifo = folder.Dir() / "associations.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto reading = std::async(std::launch::async, [&] { return ReadTumSequence(folder.Dir().string()); });
  if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "reading a FIFO list blocked";
    const int fd = ::open(fifo.c_str(), O_WRONLY);  // lets the blocked reader go
    ::close(fd);
  }
  auto seq = reading.get();
  ASSERT_FALSE(seq);
  EXPECT_NE(seq.Error().find("associations.txt: not a regular file"), std::string::npos) << seq.Error();
}

}  // namespace
}  // namespace kelvaron::vimbra
