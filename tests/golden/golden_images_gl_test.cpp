// Golden images: every demo rendered headless on the software rasteriser, small (270 x 585), with a
// fixed seed and frame time, and its last frame compared with the reference in tests/golden/.
// Numbers can hold while an effect starts to look wrong; this catches that.
//
// A pixel differs when one of its channels is off by more than kChannelTolerance; a demo fails
// when more than kDifferingShare of its pixels differ. A failure writes the new frame and a
// difference image (differing pixels red, the rest the reference dimmed) next to the build, and
// says where. After a deliberate change, scripts/refresh_golden.sh renders the references anew
// (this program with KELVARON_GOLDEN_REFRESH=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.hpp"
#include "core/image.hpp"

namespace kelvaron {
namespace {

namespace fs = std::filesystem;

constexpr int kChannelTolerance = 16;     // of 255
constexpr double kDifferingShare = 0.01;  // of the frame's pixels
// The point cloud's blender admits points at a pace set by the wall clock, so how many it holds
// after the run's frames varies from run to run; its frame is held to a looser share.
double AllowedShare(const std::string& demo) {
  return demo == "point_cloud" ? 0.15 : kDifferingShare;
}
constexpr const char* kRenderArguments =
    "--frames 45 --fixed-dt 0.0333333 --seed 1 --screen 270x585 --camera 320x240 --headless";

fs::path GoldenDir() {
  return fs::path(KELVARON_TEST_SOURCE_DIR) / "golden";
}

fs::path FailureDir() {
  return fs::path(KELVARON_TEST_BINARY_DIR) / "golden-failures";
}

std::vector<std::string> Demos() {
  std::vector<std::string> names;
  const fs::path demos = testing::DemoAssets::Shipped() / "scenes" / "demos";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(demos, ec))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Comparison {
  double differingShare = 0.0;
  Image8 difference;
};

Comparison Compare(const Image8& reference, const Image8& frame) {
  Comparison c;
  c.difference = Image8(reference.width, reference.height, 3);
  long differing = 0;
  for (int y = 0; y < reference.height; ++y)
    for (int x = 0; x < reference.width; ++x) {
      int worst = 0;
      for (int ch = 0; ch < 3; ++ch)
        worst = std::max(worst, std::abs(int(reference.At(x, y, ch)) - int(frame.At(x, y, ch))));
      const bool differs = worst > kChannelTolerance;
      differing += differs ? 1 : 0;
      for (int ch = 0; ch < 3; ++ch)
        c.difference.At(x, y, ch) =
            differs ? (ch == 0 ? 255 : 0) : static_cast<std::uint8_t>(reference.At(x, y, ch) / 3);
    }
  c.differingShare = double(differing) / double(reference.width * reference.height);
  return c;
}

class GoldenImage : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenImage, LastFrameMatchesTheReference) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the same renders as the release run, at a fraction of the speed";
#endif
#endif
  const std::string demo = GetParam();
  testing::ScratchDir scratch("golden_" + demo);
  const testing::Outcome run = testing::RunProgram("run --scene " + demo + " " + kRenderArguments +
                                                   " --out " + scratch.Path().string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<fs::path> frames;
  for (const auto& entry : fs::directory_iterator(scratch.Path()))
    if (entry.path().extension() == ".png") frames.push_back(entry.path());
  ASSERT_FALSE(frames.empty()) << run.output;
  const fs::path last = *std::max_element(frames.begin(), frames.end());
  auto frame = ReadPng8(last.string(), 3);
  ASSERT_TRUE(frame) << frame.Error();

  const fs::path reference = GoldenDir() / (demo + ".png");
  if (std::getenv("KELVARON_GOLDEN_REFRESH")) {
    auto written = WritePng(reference.string(), frame.Value(), 9);
    ASSERT_TRUE(written) << written.Error();
    GTEST_SKIP() << "refreshed " << reference;
  }
  auto expected = ReadPng8(reference.string(), 3);
  ASSERT_TRUE(expected) << expected.Error() << " (no reference: run scripts/refresh_golden.sh)";
  ASSERT_EQ(expected.Value().width, frame.Value().width);
  ASSERT_EQ(expected.Value().height, frame.Value().height);

  const Comparison c = Compare(expected.Value(), frame.Value());
  const double allowed = AllowedShare(demo);
  if (c.differingShare > allowed) {
    fs::create_directories(FailureDir());
    const fs::path actual = FailureDir() / (demo + ".png");
    const fs::path difference = FailureDir() / (demo + "-difference.png");
    (void)WritePng(actual.string(), frame.Value());
    (void)WritePng(difference.string(), c.difference);
    ADD_FAILURE() << demo << ": " << c.differingShare * 100.0 << " % of the pixels differ (at most "
                  << allowed * 100.0 << " % may); the frame is " << actual
                  << ", the difference " << difference
                  << "; after a deliberate change run scripts/refresh_golden.sh";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDemo, GoldenImage, ::testing::ValuesIn(Demos()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           return param.param;
                         });

}  // namespace
}  // namespace kelvaron
