// `run --dump-depth` writes the sensor's values as they are: each 16-bit depth and raw depth PNG
// decodes to the millimetres of a frame of the dataset being played, each confidence PNG to its
// bytes; `--dump-depth-preview` writes colour pictures instead.
#include <gtest/gtest.h>

#include <set>

#include "backends/vimbra/dataset_reader.hpp"
#include "core/image.hpp"
#include "program.hpp"

namespace kelvaron::testing {
namespace {

namespace fs = std::filesystem;

// Dumped files are matched to the dataset by content: the run plays back the very file recorded
// here, and each 16-bit or confidence image must equal some image that file holds.
TEST(DepthDump, ValuesDecodeToTheSensorsMillimetresAndPreviewsAreColour) {
  ScratchDir dir("depth_dump");
  const fs::path dataset = dir.Path() / "room.mp4";
  ASSERT_EQ(RunProgram("dataset record --world room --frames 12 --camera 160x120 --out " + dataset.string()).exitCode, 0);
  Outcome run = RunProgram("run --dataset " + dataset.string() + " --frames 12 --headless --screen 180x390 --data-dir " +
                           (dir.Path() / "data").string() + " --dump-depth " + (dir.Path() / "values").string() +
                           " --dump-depth-preview " + (dir.Path() / "preview").string());
  ASSERT_EQ(run.exitCode, 0) << run.output;

  // What the dataset holds, image by image.
  std::set<std::vector<std::uint16_t>> depth, raw;
  std::set<std::vector<std::uint8_t>> confidence;
  auto reader = vimbra::DatasetReader::Open(dataset.string());
  ASSERT_TRUE(reader) << reader.Error();
  vimbra::DatasetFrame f;
  while ((*reader)->Read(f) == vimbra::DatasetReader::Next::Frame) {
    depth.insert(f.depth->millimetres);
    // The comma puts both inserts under the one condition, so a frame without a raw image adds to
    // neither set.
    if (f.raw) raw.insert(f.raw->depth.millimetres), confidence.insert(f.raw->confidence.values);
  }

  int checked = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path() / "values")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    // Confidence images hold 8-bit values, so they take their own reader and leave the loop before
    // the 16-bit decode; they do not add to the count below.
    if (name.rfind("confidence_", 0) == 0) {
      auto image = ReadPng8(entry.path().string());
      ASSERT_TRUE(image) << image.Error();
      EXPECT_EQ(image->channels, 1);
      EXPECT_TRUE(confidence.count(image->pixels)) << "the confidence of a raw image of the dataset";
      continue;
    }
    auto image = ReadPng16(entry.path().string());
    ASSERT_TRUE(image) << image.Error();
    // The prefix picks the set, so a raw image is compared with raw images alone.
    const bool isRaw = name.rfind("raw_", 0) == 0;
    EXPECT_TRUE((isRaw ? raw : depth).count(image->pixels)) << "millimetres of the dataset's frames, exactly";
    // Zero counts as not measured. An image of 19200 pixels needs more than 4800 above zero.
    const auto valid = std::count_if(image->pixels.begin(), image->pixels.end(), [](std::uint16_t mm) { return mm > 0; });
    EXPECT_GT(valid, std::ptrdiff_t(image->pixels.size() / 4)) << "mostly measured";
    ++checked;
  }
  // Without this bound an empty folder would pass the loop. One depth and one raw image for each
  // of 12 frames would make 24, so 20 leaves room for a few missing.
  EXPECT_GE(checked, 2 * 10);
  auto preview = ReadPng8((dir.Path() / "preview" / "depth_0005.png").string());
  ASSERT_TRUE(preview) << preview.Error();
  EXPECT_EQ(preview->channels, 3) << "colour coded";
}

}  // namespace
}  // namespace kelvaron::testing
