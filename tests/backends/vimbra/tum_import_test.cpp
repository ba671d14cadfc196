// TUM RGB-D frames as the importer makes them: the raw depth of one frame, carried into the world
// by its pose and back into a neighbouring frame, lands on that frame's measured depth within
// the sensor's noise; confidence marks exactly the measured pixels; the camera image keeps the
// sequence's calibrated pixel rays.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "backends/vimbra/tum_import.hpp"
#include "backends/vimbra/view_geometry.hpp"

namespace kelvaron::vimbra {
namespace {

namespace fs = std::filesystem;

const fs::path kSequence = fs::path(__FILE__).parent_path() / "../../../../shared/data/tum-fr1-rpy";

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
  EXPECT_TRUE(sequence.calibrated);
  EXPECT_GT(sequence.groundTruth.size(), 300u);
  // The sensor values are not compared directly: they first go through TextureSpace, laid out by
  // the depth size, and the intrinsics it yields for the camera image must match the calibration.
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

// A plain TEST without the fixture, so it runs even where the recording is absent. The process id
// keeps concurrent runs in separate folders.
TEST(TumImportErrors, ListsThatDoNotParseNameTheirFileAndLine) {
  const fs::path dir = fs::temp_directory_path() / ("kelvaron-tum-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream(dir / "associations.txt") << "# header\n1.5 rgb/a.png 1.6\n";
  }
  auto bad = ReadTumSequence(dir.string());
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.Error().find("associations.txt:2: expected 4 fields"), std::string::npos) << bad.Error();
  {
    // This line has all four fields, so it gets past the field count and fails on its path
    // instead.
    std::ofstream(dir / "associations.txt") << "1.5 ../../etc/passwd 1.6 depth/a.png\n";
  }
  auto outside = ReadTumSequence(dir.string());
  ASSERT_FALSE(outside);
  EXPECT_NE(outside.Error().find("only name files inside the folder"), std::string::npos) << outside.Error();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kelvaron::vimbra
