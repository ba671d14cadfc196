// Which world surface each depth pixel sees: the runtime's image agrees with the world's ground
// truth, a recording with surfaces keeps the images exactly and playback hands them out again;
// a recording without them has no such track.
#include "backends/vimbra/surface_ids.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "backends/vimbra/dataset_reader.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"

namespace kelvaron::vimbra {
namespace {

namespace fs = std::filesystem;

// The depth size is half the camera size in each direction, so the id images compared below are 80
// by 60. The surfaces flag sets only recordSurfaces, and the rest is the same for recorder and
// player.
VimbraRuntime::Options Small(bool surfaces) {
  VimbraRuntime::Options options;
  options.sensors.cameraSize = {160, 120};
  options.sensors.focalLength = {125, 125};
  options.sensors.principalPoint = {80.4f, 59.4f};
  options.sensors.depthSize = {80, 60};
  options.sensors.threads = 2;
  options.recordSurfaces = surfaces;
  return options;
}

// Returns the ids of each frame in the order they were recorded, so entry i can be compared with
// the i-th frame read from the file. The checks are EXPECT because gtest's ASSERT macros cannot
// return from a function that has a result.
std::vector<std::vector<std::uint16_t>> Record(const fs::path& file, bool surfaces, int frames) {
  auto runtime = VimbraRuntime::Create("room", Small(surfaces));
  EXPECT_TRUE(runtime) << runtime.Error();
  VimbraRuntime& rt = **runtime;
  EXPECT_EQ(rt.StartRecording({file.string()}), AR_SUCCESS);
  std::vector<std::vector<std::uint16_t>> seen;
  for (int i = 0; i < frames; ++i) {
    rt.Update(1.0 / 30.0);
    // Copies the ids, since the next Update moves on to another frame. This also runs with
    // surfaces off: the option decides what goes into the file, while the live frame still has its
    // image.
    seen.push_back(rt.CurrentFrame().SurfaceIds()->ids);
  }
  EXPECT_EQ(rt.StopRecording(), AR_SUCCESS);
  return seen;
}

TEST(SurfaceIds, MatchTheGroundTruthAndSurviveARecording) {
  const fs::path dir = fs::temp_directory_path() / ("kelvaron-surfaces-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto runtime = VimbraRuntime::Create("room", Small(true));
  ASSERT_TRUE(runtime) << runtime.Error();
  (*runtime)->Update(1.0 / 30.0);
  const VimbraFrame& frame = (*runtime)->CurrentFrame();
  const auto ids = frame.SurfaceIds();
  ASSERT_EQ(ids->width, 80);
  ASSERT_EQ(ids->height, 60);
  int agree = 0, checked = 0;
  std::set<int> seen;
  // Every third pixel gives 27 columns by 20 rows, 540 samples. The bound below is 540 * 99 / 100
  // = 534 in integers, so at most 6 may disagree.
  for (int y = 0; y < 60; y += 3)
    for (int x = 0; x < 80; x += 3, ++checked) {
      const int truth = frame.TrueSurfaceAtDepthPixel(x, y).surface;
      // The image stores the surface index plus one, which leaves 0 for a truth of -1, a ray that
      // meets nothing.
      agree += ids->At(x, y) == truth + 1;
      seen.insert(truth);
    }
  EXPECT_GE(agree, checked * 99 / 100) << "the same rays as the ground truth's";
  EXPECT_GE(seen.size(), 3u) << "floor, walls and furniture in view";
  EXPECT_EQ(seen.count(-1), 0u) << "the room is closed: every ray meets a surface";

  const fs::path file = dir / "surfaces.mp4";
  const auto recorded = Record(file, true, 12);
  auto reader = DatasetReader::Open(file.string());
  ASSERT_TRUE(reader) << reader.Error();
  EXPECT_TRUE((*reader)->Header().surfaces);
  DatasetFrame f;
  // Declared outside the loop because the loop ends on anything but a frame. The count afterwards
  // tells a complete read from one that stopped early.
  std::size_t i = 0;
  for (; (*reader)->Read(f) == DatasetReader::Next::Frame; ++i) {
    ASSERT_TRUE(f.surfaces) << "frame " << i;
    EXPECT_EQ(f.surfaces->ids, recorded[i]) << "frame " << i;
  }
  EXPECT_EQ(i, recorded.size());
  // Played back, the frames hand out the recorded images.
  auto player = VimbraRuntime::Create("room", Small(false));
  ASSERT_TRUE(player);
  (*player)->SetEnabled(false);
  ASSERT_EQ((*player)->SetPlaybackDataset(file.string()), AR_SUCCESS);
  (*player)->SetEnabled(true);
  (*player)->Update(1.0 / 30.0);
  ASSERT_TRUE((*player)->CurrentFrame().SurfaceIds());
  EXPECT_EQ((*player)->CurrentFrame().SurfaceIds()->ids, recorded[0]);

  // Without surfaces: no track, no images, and the file reads as before.
  const fs::path plain = dir / "plain.mp4";
  Record(plain, false, 3);
  auto plainReader = DatasetReader::Open(plain.string());
  ASSERT_TRUE(plainReader) << plainReader.Error();
  EXPECT_FALSE((*plainReader)->Header().surfaces);
  EXPECT_TRUE((*plainReader)->Tracks()[int(DatasetTrack::Surface)].name.empty());
  // f is the object the first reader filled, so Read must also leave no surfaces over from that
  // file.
  ASSERT_EQ((*plainReader)->Read(f), DatasetReader::Next::Frame);
  EXPECT_FALSE(f.surfaces);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kelvaron::vimbra
