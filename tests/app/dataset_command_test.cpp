// The dataset commands end to end: a recorded run, played back in place of its world, gives the
// depth hub the same depth, raw depth and confidence in every frame and draws the same picture;
// info lists what a file holds; a TUM sequence imports.
#include <gtest/gtest.h>

#include "core/image.hpp"
#include "program.hpp"
#include "support/shared_data.hpp"

namespace kelvaron::testing {
namespace {

namespace fs = std::filesystem;

// Records the room, runs the occlusion scene once in the live world and once from the recording,
// then compares what both runs dumped. All three runs use the same step, camera size and frame
// count, so that a frame number stands for the same moment in each.
TEST(DatasetCommand, ARecordedRunPlaysBackAsItRanLive) {
  ScratchDir dir("dataset_command");
  const fs::path dataset = dir.Path() / "room.mp4";
  Outcome recorded = RunProgram("dataset record --world room --frames 40 --camera 160x120 --fixed-dt 0.0333333333 --out " + dataset.string());
  ASSERT_EQ(recorded.exitCode, 0) << recorded.output;

  // Shared by both runs, which then differ only in their source and their output folders; a
  // difference in the results can come only from playback.
  const std::string common = " --scene occlusion --frames 40 --fixed-dt 0.0333333333 --headless --camera 160x120"
                             " --screen 180x390 --data-dir " + (dir.Path() / "data").string();
  Outcome live = RunProgram("run --world room" + common + " --dump-depth " + (dir.Path() / "live").string() +
                            " --out " + (dir.Path() / "live-out").string());
  ASSERT_EQ(live.exitCode, 0) << live.output;
  Outcome played = RunProgram("run --dataset " + dataset.string() + common + " --dump-depth " +
                              (dir.Path() / "played").string() + " --out " + (dir.Path() / "played-out").string());
  ASSERT_EQ(played.exitCode, 0) << played.output;

  int compared = 0;
  // Collects the names of differing files instead of stopping at the first, so a failure shows
  // which frames and which kinds of image are affected.
  std::string differing;
  for (const auto& entry : fs::directory_iterator(dir.Path() / "live")) {
    const fs::path twin = dir.Path() / "played" / entry.path().filename();
    ASSERT_TRUE(fs::exists(twin)) << twin;
    if (ReadText(entry.path()) != ReadText(twin)) differing += " " + entry.path().filename().string();
    ++compared;
  }
  // Three images a frame for at least 39 of the 40 frames, 117 files in all. Without this floor an
  // empty dump folder would pass the comparison.
  EXPECT_GE(compared, 3 * 39);
  EXPECT_EQ(differing, "") << "the hub saw other depth in these frames";
  // The picture: the same scene over a camera image that went through the video codec.
  auto a = ReadPng8((dir.Path() / "live-out" / "frame_000040.png").string(), 3);
  auto b = ReadPng8((dir.Path() / "played-out" / "frame_000040.png").string(), 3);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->pixels.size(), b->pixels.size());
  // The mean difference per colour value, on a scale of 0 to 255. The codec is lossy, so the
  // pictures need not match byte for byte as the depth must. A 180 by 390 picture with three
  // channels has 210,600 values, so the differences may add up to just under 842,400.
  double diff = 0;
  for (std::size_t i = 0; i < a->pixels.size(); ++i) diff += std::abs(int(a->pixels[i]) - int(b->pixels[i]));
  EXPECT_LT(diff / double(a->pixels.size()), 4.0);

  Outcome info = RunProgram("dataset info " + dataset.string());
  ASSERT_EQ(info.exitCode, 0) << info.output;
  // The duration runs from the first frame to the last: 40 frames have 39 steps between them, and
  // 39 times 0.0333 s is 1.30 s, not 1.33 s.
  for (const char* text : {"world        room", "frames       40", "camera      h264", "raw_depth", "duration     1.30 s"})
    EXPECT_NE(info.output.find(text), std::string::npos) << text << " in\n" << info.output;
}

TEST(DatasetCommand, BadInputIsACleanError) {
  ScratchDir dir("dataset_bad");
  std::ofstream(dir.Path() / "junk.mp4") << "junk";
  // Code 2 marks arguments that are refused, code 1 a well-formed command whose input cannot be
  // used. The import case points at a folder that exists but has no rgb.txt, so it gets past the
  // arguments and fails on the content.
  const struct {
    std::string args;
    int code;
    const char* says;
  } cases[] = {
      {"dataset info " + (dir.Path() / "junk.mp4").string(), 1, "cannot open as an MP4 file"},
      {"dataset info", 2, "FILE is required"},
      {"dataset frobnicate", 2, "unknown"},
      {"dataset record --frames 3", 2, "--out is required"},
      {"dataset import-tum " + dir.Path().string() + " --out x.mp4", 1, "rgb.txt"},
      {"run --dataset " + (dir.Path() / "junk.mp4").string() + " --frames 1 --headless", 1, "cannot play dataset"},
  };
  for (const auto& c : cases) {
    Outcome o = RunProgram(c.args);
    EXPECT_EQ(o.exitCode, c.code) << c.args << "\n" << o.output;
    EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
  }
}

TEST(DatasetCommand, ImportsATumPair) {
  const fs::path data = SharedTestData("tum-pairs/fr1_xyz");
  // The images lie outside the test's own files, so a checkout without them skips the test instead
  // of failing it.
  if (!fs::exists(data)) GTEST_SKIP() << "no shared data at " << data;
  ScratchDir dir("dataset_tum");
  const fs::path out = dir.Path() / "pair.mp4";
  Outcome imported = RunProgram("dataset import-tum " + data.string() + " --out " + out.string());
  ASSERT_EQ(imported.exitCode, 0) << imported.output;
  Outcome info = RunProgram("dataset info " + out.string());
  // Both frames must carry raw depth: a count of "2, 1" would mean that one colour image found no
  // depth partner.
  EXPECT_NE(info.output.find("frames       2, 2 with a raw depth image"), std::string::npos) << info.output;
  // The licence note has to travel inside the dataset, as info is given nothing but that file.
  EXPECT_NE(info.output.find("CC BY 4.0"), std::string::npos) << info.output;
}

// The same images as a freiburg3 sequence below a parent whose name says fr1: the folder's own
// name decides, the import says so and the dataset keeps it; without ground truth it warns.
TEST(DatasetCommand, ImportTakesTheCameraFromTheFolderOwnNameAndSaysSo) {
  const fs::path data = SharedTestData("tum-pairs/fr1_xyz");
  if (!fs::exists(data)) GTEST_SKIP() << "no shared data at " << data;
  ScratchDir dir("dataset_fr3");
  // The parent holds "fr1" and the folder itself "freiburg3", so a search through the whole path
  // could pick the wrong camera.
  const fs::path sequence = dir.Path() / "fr1-notes" / "rgbd_dataset_freiburg3_copy";
  fs::create_directories(sequence);
  fs::copy(data, sequence, fs::copy_options::recursive);
  const fs::path out = dir.Path() / "fr3.mp4";
  Outcome imported = RunProgram("dataset import-tum " + sequence.string() + " --out " + out.string());
  ASSERT_EQ(imported.exitCode, 0) << imported.output;
  for (const char* says : {"Camera intrinsics: freiburg3 (fx 535.40, fy 539.20, cx 320.10, cy 247.60), from the folder's name \"rgbd_dataset_freiburg3_copy\"",
                           "[warning] no groundtruth.txt in", "held level"})
    EXPECT_NE(imported.output.find(says), std::string::npos) << says << " in\n" << imported.output;
  // Reads the same numbers back from the written file, which shows that the import stored the
  // camera and the lack of tracked poses and did not merely print them.
  Outcome info = RunProgram("dataset info " + out.string());
  for (const char* says : {"camera image 640 x 480, fx 535.40 fy 539.20, cx 320.10 cy 247.60", "calibration  freiburg3",
                           "poses        not tracked"})
    EXPECT_NE(info.output.find(says), std::string::npos) << says << " in\n" << info.output;
  // --camera says it outright; help lists the command's own options.
  Outcome given = RunProgram("dataset import-tum " + sequence.string() + " --camera fr2 --out " + out.string());
  EXPECT_NE(given.output.find("freiburg2 (fx 520.90"), std::string::npos) << given.output;
  EXPECT_NE(given.output.find("given by --camera fr2"), std::string::npos) << given.output;
  Outcome help = RunProgram("dataset import-tum --help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--camera", "--depth", "--out"}) EXPECT_NE(help.output.find(option), std::string::npos) << option;
  // --frames is an option of dataset record and must not show up in the help of its sibling.
  EXPECT_EQ(help.output.find("--frames"), std::string::npos) << help.output;
}

}  // namespace
}  // namespace kelvaron::testing
