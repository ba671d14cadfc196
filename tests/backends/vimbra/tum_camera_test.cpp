// Which intrinsics a TUM sequence gets: by the folder's own name and never its parents', by a
// choice given outright, or from a camera file; and files that do not parse name their place.
#include "backends/vimbra/tum_camera.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kelvaron::vimbra {
namespace {

namespace fs = std::filesystem;

// Every sequence folder sits under a parent called "fr1-notes", so code that looked at the whole
// path would find fr1 where the folder's own name says otherwise. The process id in the directory
// above keeps parallel runs apart, and TearDown removes that directory with everything in it.
class TumCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("kelvaron-tumcam-" + std::to_string(::getpid())) / "fr1-notes";
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root.parent_path()); }
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(root / name) << text;
    return (root / name).string();
  }
  fs::path root;
};

// None of these folders is created, so the name alone has to decide. The trailing slash must not
// hide the last component. The default cases are near misses: fr10 continues with a digit, xfr3
// has a letter in front, and fr1_vs_fr3 names two cameras.
TEST_F(TumCameraTest, TheFolderOwnNameChoosesTheCamera) {
  const struct {
    std::string folder;  // under ".../fr1-notes/", a parent that must not count
    const char* camera;
    bool warn;
  } cases[] = {
      {"rgbd_dataset_freiburg3_long_office_household", "freiburg3", false},
      {"fr3_office", "freiburg3", false},
      {"FR2-desk", "freiburg2", false},
      {"rgbd_dataset_freiburg1_xyz/", "freiburg1", false},
      {"my-sequence", "default", true},
      {"fr10_lab", "default", true},
      {"xfr3", "default", true},
      {"fr1_vs_fr3", "default", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    auto camera = ChooseTumCamera((root / c.folder).string(), "");
    ASSERT_TRUE(camera) << camera.Error();
    EXPECT_EQ(camera->name, c.camera);
    EXPECT_EQ(camera->warn, c.warn);
    // A camera guessed by default counts as uncalibrated, so warn and calibrated are opposites in
    // every case here.
    EXPECT_EQ(camera->calibrated, !c.warn);
    EXPECT_NE(camera->reason.find("folder's name"), std::string::npos) << camera->reason;
    if (c.warn) EXPECT_NE(camera->reason.find("--camera"), std::string::npos) << "says how to choose";
  }
  auto fr3 = ChooseTumCamera((root / "fr3_office").string(), "");
  EXPECT_FLOAT_EQ(fr3->fx, 535.4f);
  EXPECT_FLOAT_EQ(fr3->cy, 247.6f);
  EXPECT_NE(DescribeTumCamera(*fr3).find("freiburg3 (fx 535.40, fy 539.20, cx 320.10, cy 247.60), from the folder's name \"fr3_office\""),
            std::string::npos)
      << DescribeTumCamera(*fr3);
}

// The second argument takes either a short name or a file path, and in both forms it must beat a
// folder name that points to a different camera.
TEST_F(TumCameraTest, AChoiceOrACameraFileOverridesTheName) {
  auto given = ChooseTumCamera((root / "rgbd_dataset_freiburg3_x").string(), "fr2");
  ASSERT_TRUE(given) << given.Error();
  EXPECT_EQ(given->name, "freiburg2");
  EXPECT_EQ(given->reason, "given by --camera fr2");

  const struct {
    const char* file;
    std::string text;
    // The number of coefficients the file gives. The list is expected to keep that length: 5, 2
    // and 1 here, not padded to a fixed size.
    std::size_t distortion;
  } files[] = {
      {"cam.json", R"({"fx": 600, "fy": 601.5, "cx": 330, "cy": 250.25, "distortion": [0.1, -0.2, 0, 0, 0.05]})", 5},
      {"cam.txt", "# fx fy cx cy d0 d1\n600 601.5 330 250.25 0.1 -0.2\n", 2},
      {"camera.yaml", "%YAML:1.0\nCamera.fx: 600\nCamera.fy: 601.5\nCamera.cx: 330\nCamera.cy: 250.25\nCamera.k1: 0.1\nCamera.width: 640\n", 1},
  };
  // All three formats carry the same four intrinsics, so one set of checks serves them. The YAML
  // case also has a header line and a Camera.width key, neither of which may disturb the result.
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const std::string path = Write(f.file, f.text);
    auto c = ChooseTumCamera((root / "fr1_desk").string(), path);
    ASSERT_TRUE(c) << c.Error();
    EXPECT_TRUE(c->calibrated);
    EXPECT_FLOAT_EQ(c->fx, 600.0f);
    EXPECT_FLOAT_EQ(c->fy, 601.5f);
    EXPECT_FLOAT_EQ(c->cx, 330.0f);
    EXPECT_FLOAT_EQ(c->cy, 250.25f);
    EXPECT_EQ(c->distortion.size(), f.distortion);
    EXPECT_FLOAT_EQ(c->distortion[0], 0.1f);
    EXPECT_NE(c->reason.find(path), std::string::npos);
  }
  // A camera.json in the sequence folder is its own calibration.
  fs::create_directories(root / "fr1_desk");
  // Written only after the loop, so the cases above never meet a camera.json in fr1_desk. The
  // empty choice then shows that this file outranks the fr1 in the folder's name.
  std::ofstream(root / "fr1_desk" / "camera.json") << R"({"fx": 400, "fy": 400, "cx": 80, "cy": 60})";
  auto own = ChooseTumCamera((root / "fr1_desk").string(), "");
  ASSERT_TRUE(own) << own.Error();
  EXPECT_FLOAT_EQ(own->fx, 400.0f);
  EXPECT_EQ(own->reason, "from the folder's camera.json");
}

TEST_F(TumCameraTest, BadChoicesAndFilesNameTheirPlace) {
  const struct {
    const char* file;
    std::string text;
    std::string says;
  } cases[] = {
      {"a.json", R"({"fx": "wide", "fy": 1, "cx": 1, "cy": 1})", "a.json: /fx: expected a number, got \"wide\""},
      {"b.json", R"({"fx": 500, "fy": 500, "cx": 1})", "b.json: no cy"},
      {"c.json", R"({"fx": -5, "fy": 500, "cx": 1, "cy": 1})", "c.json: /fx: fx must lie in 1..100000, got -5"},
      {"d.json", R"({"fx": 5, "fy": 5, "cx": 1, "cy": 1, "distortion": [1, "x"]})", "d.json: /distortion/1: expected a number"},
      {"e.txt", "\n500 500 320\n", "e.txt:2: expected \"fx fy cx cy [d0 .. d4]\" (4 to 9 numbers), got 3"},
      {"f.txt", "fx: 500\nfy: wide\n", "f.txt:2: fy: expected a number, got \"wide\""},
      {"g.txt", "fx: 1e400\nfy: 5\ncx: 1\ncy: 1\n", "g.txt:1: fx must lie in 1..100000, got inf"},
      {"h.json", "{", "h.json: not JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto camera = ChooseTumCamera((root / "seq").string(), Write(c.file, c.text));
    ASSERT_FALSE(camera);
    // Searches for a part of the message, because the path in front depends on the temporary
    // directory and some cases leave out the end.
    EXPECT_NE(camera.Error().find(c.says), std::string::npos) << camera.Error();
  }
  auto unknown = ChooseTumCamera((root / "seq").string(), "fr4");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.Error().find("--camera fr4: neither fr1, fr2, fr3 nor a camera file"), std::string::npos) << unknown.Error();
  // A directory with a .json name exists and looks like a camera file by extension, yet it must be
  // refused with a reason of its own.
  fs::create_directories(root / "dir.json");
  auto folder = ChooseTumCamera((root / "seq").string(), (root / "dir.json").string());
  ASSERT_FALSE(folder);
  EXPECT_NE(folder.Error().find("not a regular file"), std::string::npos) << folder.Error();
}

}  // namespace
}  // namespace kelvaron::vimbra
