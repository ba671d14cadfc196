// Datasets: a recorded run played back gives the same frames (depth, raw depth and confidence
// byte for byte, equal poses and timestamps, a close camera image); a file cut anywhere plays up to
// the cut; a damaged track is an error that names it; a failed recording keeps the previous file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "backends/vimbra/dataset_reader.hpp"
#include "backends/vimbra/dataset_writer.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"

namespace kelvaron::vimbra {
namespace {

namespace fs = std::filesystem;

// The recording and its playbacks in these tests run with these sizes, so images can be compared
// value by value. Depth has half the camera's resolution on each side.
VimbraRuntime::Options Small() {
  VimbraRuntime::Options options;
  options.sensors.cameraSize = {160, 120};
  options.sensors.focalLength = {125, 125};
  options.sensors.principalPoint = {80.4f, 59.4f};
  options.sensors.depthSize = {80, 60};
  options.sensors.threads = 2;
  return options;
}

// The process id keeps test processes running side by side apart, and clearing first drops
// leftovers of an earlier process with the same id. A second call with the same name in one
// process would delete the first one's files, so each test passes its own name.
fs::path TempDir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() /
                       ("kelvaron-dataset-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a live frame showed, to compare with its playback.
struct Seen {
  std::int64_t timestamp = 0;
  Pose camera, sensor;
  std::vector<std::uint16_t> depth, raw;
  std::vector<std::uint8_t> confidence, rgba;
};

// Copies the images out, because the runtime's current frame moves on with the next Update. An
// image the frame lacks leaves its vector empty.
Seen Look(const VimbraFrame& f) {
  Seen s;
  s.timestamp = f.TimestampNs();
  s.camera = f.CameraPose();
  s.sensor = f.SensorPose();
  if (auto d = f.Depth()) s.depth = d->millimetres;
  // The comma keeps both assignments under the condition, so depth and confidence are filled
  // together or not at all.
  if (auto r = f.Raw()) s.raw = r->depth.millimetres, s.confidence = r->confidence.values;
  if (auto c = f.Camera()) s.rgba = c->rgba.rgba;
  return s;
}

// Peak signal-to-noise ratio in dB over RGBA bytes. Every fourth byte is alpha and is skipped,
// hence the mean over three quarters of the size. The floor on the error keeps equal images
// finite, at about 138 dB. Needs b to be at least as long as a, and a not to be empty.
double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (i % 4 != 3) sum += std::pow(double(a[i]) - double(b[i]), 2.0);
  const double mse = sum / (double(a.size()) * 0.75);
  return 10.0 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
}

// A recording of the room made once for the tests below: 45 frames at 30 Hz in fragments of
// 10, with what each frame showed.
struct Recorded {
  fs::path file;
  std::vector<Seen> frames;
};

// The static is filled on the first call, so whichever test runs first in a process pays for the
// recording and the others share it. Callers must leave the file unchanged; the damage and cut
// tests work on copies of its bytes.
const Recorded& Recording() {
  static const Recorded r = [] {
    Recorded out;
    out.file = TempDir("shared") / "room.mp4";
    auto runtime = VimbraRuntime::Create("room", Small());
    // EXPECT and not ASSERT: an ASSERT returns without a value, which a lambda returning Recorded
    // does not allow.
    EXPECT_TRUE(runtime) << runtime.Error();
    VimbraRuntime& rt = **runtime;
    // One update comes before the header is taken and is not recorded itself. Recorded frame 0 is
    // therefore the runtime's second update, and the last of the 45 is its 46th.
    rt.Update(1.0 / 30.0);
    auto header = rt.RecordingHeader();
    DatasetWriter::Options options;
    // 45 frames make four fragments of 10 and a last one of 5, which the cut test relies on.
    options.framesPerFragment = 10;
    auto writer = DatasetWriter::Open(out.file.string(), header, options);
    EXPECT_TRUE(writer) << writer.Error();
    for (int i = 0; i < 45; ++i) {
      rt.Update(1.0 / 30.0);
      const VimbraFrame& f = rt.CurrentFrame();
      out.frames.push_back(Look(f));
      DatasetFrame d;
      d.index = f.Index();
      d.timestampNs = f.TimestampNs();
      d.cameraPose = f.CameraPose();
      d.sensorPose = f.SensorPose();
      d.orientation = f.Orientation();
      d.screenSize = f.ScreenSize();
      d.textureIntrinsics = f.TextureIntrinsics();
      d.camera = f.Camera();
      d.depth = f.Depth();
      const RawCapture* raw = f.RawCaptureInfo();
      d.hasRaw = raw != nullptr;
      d.rawIndex = raw->Index();
      d.rawTimestampNs = raw->TimestampNs();
      d.rawSensorPose = raw->SensorPose();
      // The raw capture runs at half the frame rate, so a frame may carry an older one. Equal
      // timestamps mark a capture taken in this very frame; the reader test counts the stored raw
      // samples to match.
      d.rawIsNew = raw->TimestampNs() == f.TimestampNs();
      d.raw = f.Raw();
      EXPECT_TRUE((*writer)->Append(std::move(d)));
    }
    // The last 5 frames do not fill a fragment, so the file is only whole after this call.
    EXPECT_TRUE((*writer)->Finish());
    return out;
  }();
  return r;
}

// Depth, raw depth and confidence must match exactly, while the camera image went through lossy
// H.264 and only has to stay close: 30 dB means a root mean square error of about 8 levels out of
// 255. Raw data is expected in each frame, also where the file stores no new sample.
void ExpectSameFrame(const Seen& live, const DatasetFrame& played, int i) {
  SCOPED_TRACE("frame " + std::to_string(i));
  EXPECT_EQ(played.timestampNs, live.timestamp);
  EXPECT_EQ(played.cameraPose, live.camera);
  EXPECT_EQ(played.sensorPose, live.sensor);
  // Guards the dereferences below. It leaves only this helper, so a caller's loop goes on with the
  // next frame.
  ASSERT_TRUE(played.depth && played.raw && played.camera);
  EXPECT_EQ(played.depth->millimetres, live.depth);
  EXPECT_EQ(played.raw->depth.millimetres, live.raw);
  EXPECT_EQ(played.raw->confidence.values, live.confidence);
  EXPECT_GT(Psnr(played.camera->rgba.rgba, live.rgba), 30.0);
}

TEST(Dataset, ReadsBackWhatWasRecorded) {
  const Recorded& rec = Recording();
  auto reader = DatasetReader::Open(rec.file.string());
  ASSERT_TRUE(reader) << reader.Error();
  EXPECT_EQ((*reader)->Header().world, "room");
  EXPECT_EQ((*reader)->Header().sensors.depthSize, Vec2i(80, 60));
  DatasetFrame f;
  int i = 0;
  while ((*reader)->Read(f) == DatasetReader::Next::Frame) ExpectSameFrame(rec.frames[std::size_t(i)], f, i), ++i;
  // Also catches a reader that stops too soon, which the loop alone would pass.
  EXPECT_EQ(i, 45);
  EXPECT_FALSE((*reader)->EndedEarly());
  EXPECT_TRUE((*reader)->Error().empty());
  // Raw images only where the frame took one: 15 Hz in a 30 Hz run.
  EXPECT_NEAR(double((*reader)->Tracks()[int(DatasetTrack::RawDepth)].samples), 23.0, 1.0);
}

TEST(Dataset, PlaybackInTheRuntimeMatchesTheLiveRun) {
  const Recorded& rec = Recording();
  auto runtime = VimbraRuntime::Create("room", Small());
  ASSERT_TRUE(runtime);
  VimbraRuntime& rt = **runtime;
  // The dataset can only be switched while the runtime is disabled, so the same call is made
  // twice: refused while running, accepted after SetEnabled(false).
  EXPECT_EQ(rt.SetPlaybackDataset(rec.file.string()), AR_ERROR_ILLEGAL_STATE) << "needs a pause";
  rt.SetEnabled(false);
  ASSERT_EQ(rt.SetPlaybackDataset(rec.file.string()), AR_SUCCESS) << rt.RecordingMessage();
  rt.SetEnabled(true);
  for (int i = 0; i < 45; ++i) {
    rt.Update(1.0 / 30.0);  // the first update shows the first frame
    SCOPED_TRACE("frame " + std::to_string(i));
    const Seen played = Look(rt.CurrentFrame());
    const Seen& live = rec.frames[std::size_t(i)];
    EXPECT_EQ(played.timestamp, live.timestamp);
    EXPECT_EQ(played.camera, live.camera);
    EXPECT_EQ(played.depth, live.depth);
    EXPECT_EQ(played.raw, live.raw);
    EXPECT_EQ(played.confidence, live.confidence);
    // Still Ok on the last recorded frame; only the update after it, which finds no frame left,
    // turns the status to Finished.
    EXPECT_EQ(rt.PlaybackStatus(), ArPlaybackStatus::Ok);
  }
  rt.Update(1.0 / 30.0);
  EXPECT_EQ(rt.PlaybackStatus(), ArPlaybackStatus::Finished);
  // Planes and anchors of the recording stop tracking once the live world is back.
  std::vector<const IArDetectedPlane*> planes;
  rt.GetPlanes(planes, TrackableQueryFilter::All);
  ASSERT_FALSE(planes.empty());
  const IArDetectedPlane* recorded = planes.front();
  // Attached to a plane that came from the recording, so the anchor has to stop together with it.
  const IArAnchor* anchor = rt.CreateAnchor(*recorded, recorded->CenterPose());
  ASSERT_NE(anchor, nullptr);
  rt.SetEnabled(false);
  EXPECT_EQ(rt.SetPlaybackDataset(std::nullopt), AR_SUCCESS);
  rt.SetEnabled(true);
  // Both pointers are read after their playback has ended, so the runtime must keep these objects
  // alive and report them as stopped, not free them.
  EXPECT_EQ(recorded->GetTrackingState(), TrackingState::Stopped);
  EXPECT_EQ(anchor->GetTrackingState(), TrackingState::Stopped);
  // The vector still holds the recorded plane at this point, so the check below also needs
  // GetPlanes to replace the contents and not append to them.
  rt.GetPlanes(planes, TrackableQueryFilter::All);
  EXPECT_TRUE(std::find(planes.begin(), planes.end(), recorded) == planes.end());
  EXPECT_EQ(rt.PlaybackStatus(), ArPlaybackStatus::None);
  EXPECT_TRUE(rt.CurrentFrame().TrueSurfaceAtScreenUv({0.5f, 0.5f}).hit) << "the live world is back";
}

// 100 updates over 45 frames wrap twice, at updates 45 and 90: update 47 shows recorded frame 2
// again. Timestamps must keep rising over the wrap although the recorded ones start over, and the
// status never becomes Finished.
TEST(Dataset, ALoopingPlaybackStartsAgainWithTimeRunningOn) {
  const Recorded& rec = Recording();
  auto runtime = VimbraRuntime::Create("room", Small());
  ASSERT_TRUE(runtime);
  VimbraRuntime& rt = **runtime;
  rt.SetEnabled(false);
  rt.SetLoopPlayback(true);
  ASSERT_EQ(rt.SetPlaybackDataset(rec.file.string()), AR_SUCCESS);
  rt.SetEnabled(true);
  std::int64_t last = 0;
  for (int i = 0; i < 100; ++i) {
    rt.Update(1.0 / 30.0);
    const Seen played = Look(rt.CurrentFrame());
    ASSERT_EQ(rt.PlaybackStatus(), ArPlaybackStatus::Ok) << "frame " << i;
    EXPECT_GT(played.timestamp, last) << "frame " << i;
    last = played.timestamp;
    EXPECT_EQ(played.depth, rec.frames[std::size_t(i % 45)].depth) << "frame " << i;
  }
}

TEST(Dataset, PlaybackFindsTheFloorAndHitsRecordedDepth) {
  const Recorded& rec = Recording();
  // Never gets the dataset: it runs the simulated world and serves only as ground truth.
  auto live = VimbraRuntime::Create("room", Small());
  auto runtime = VimbraRuntime::Create("room", Small());
  ASSERT_TRUE(live && runtime);
  VimbraRuntime& rt = **runtime;
  rt.SetEnabled(false);
  ASSERT_EQ(rt.SetPlaybackDataset(rec.file.string()), AR_SUCCESS);
  rt.SetEnabled(true);
  for (int i = 0; i < 45; ++i) {
    rt.Update(1.0 / 30.0);
    std::vector<const IArDetectedPlane*> planes;
    rt.GetPlanes(planes, TrackableQueryFilter::All);
  }
  std::vector<const IArDetectedPlane*> planes;
  rt.GetPlanes(planes, TrackableQueryFilter::All);
  ASSERT_FALSE(planes.empty());
  // The live world at the recording's last frame: its ground truth judges what playback found.
  for (int i = 0; i < 46; ++i) (*live)->Update(1.0 / 30.0);
  bool floorFound = false;
  for (const IArDetectedPlane* p : planes) {
    if (p->PlaneType() != DetectedPlaneType::HorizontalUpwardFacing) continue;
    const Vec3 c = p->CenterPose().position;
    // The ray starts 0.3 m above the plane's centre and points straight down, so it meets the true
    // surface even when the detected plane lies slightly below it. A plane at y = 0.01 over a
    // floor at 0 passes, being 1 cm off where 3 cm are allowed.
    const RayHit below = (*live)->Simulator().Tracer().Cast(c + Vec3(0, 0.3f, 0), Vec3(0, -1, 0), 1.0f);
    if (below.hit && std::abs(below.point.y - c.y) < 0.03f) floorFound = true;
  }
  EXPECT_TRUE(floorFound) << "a detected horizontal plane lies on a true surface";

  // Hit tests meet the recorded depth where the true surface is (away from depth edges, which
  // the smoothed depth softens).
  int onSurface = 0;
  // Screen pixels. Both runtimes now show the same frame of the same path, so one pixel means the
  // same line of sight in each.
  const Vec2 points[] = {{270, 200}, {150, 320}, {400, 260}, {270, 400}, {100, 150}};
  for (Vec2 screen : points) {
    ArHit hit;
    ASSERT_TRUE(rt.Raycast(screen, TrackableHitFlags::FeaturePoint, hit));
    const SurfaceSample truth = (*live)->CurrentFrame().TrueSurfaceAtScreenPixel(int(screen.x), int(screen.y));
    ASSERT_TRUE(truth.hit);
    // The tolerance grows with distance: 3 cm at 1 m, 4 cm at 2 m.
    onSurface += glm::length(hit.pose.position - truth.point) < 0.02f + 0.01f * truth.distance;
  }
  // One of the five points may miss, for example by falling near a depth edge.
  EXPECT_GE(onSurface, 4);
}

TEST(Dataset, AFileCutAnywherePlaysUpToTheCut) {
  const Recorded& rec = Recording();
  const std::vector<std::uint8_t> whole = ReadBytes(rec.file);
  // Whole fragments before each cut, counted from the file's top-level boxes.
  auto fragmentsBefore = [&](std::size_t cut) {
    std::size_t at = 0;
    int fragments = 0;
    while (at + 8 <= whole.size()) {
      // An MP4 box begins with its size as four big-endian bytes, then a four-character type; the
      // size includes these 8 bytes.
      const std::size_t size = std::size_t(whole[at]) << 24 | std::size_t(whole[at + 1]) << 16 |
                               std::size_t(whole[at + 2]) << 8 | whole[at + 3];
      // Stops at the first box that reaches past the cut. A size below 8 cannot be stepped over as
      // a plain box, and a size of 0 would keep the loop in place forever.
      if (size < 8 || at + size > cut) break;
      // The mdat box holds a fragment's samples and follows its index, so a fragment counts once
      // its mdat lies wholly before the cut.
      if (std::string(whole.begin() + std::ptrdiff_t(at + 4), whole.begin() + std::ptrdiff_t(at + 8)) == "mdat") ++fragments;
      at += size;
    }
    return fragments;
  };
  // From an empty file, through cuts in the header and in the fragments, to one that loses just
  // the tail.
  for (double share : {0.0, 0.001, 0.05, 0.31, 0.5, 0.77, 0.93, 0.999}) {
    const std::size_t cut = std::size_t(share * double(whole.size()));
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    auto reader = DatasetReader::OpenBytes({whole.begin(), whole.begin() + std::ptrdiff_t(cut)}, "cut.mp4", {});
    if (!reader) {
      EXPECT_LT(share, 0.01) << reader.Error();  // only a cut inside the header fails to open
      continue;
    }
    DatasetFrame f;
    int frames = 0;
    while ((*reader)->Read(f) == DatasetReader::Next::Frame) {
      ExpectSameFrame(rec.frames[std::size_t(frames)], f, frames);
      ++frames;
    }
    // Running into the cut counts as the end of the data, not as damage.
    EXPECT_TRUE((*reader)->Error().empty()) << (*reader)->Error();
    // A lower bound, since frames of the fragment that was cut may still be readable. The minimum
    // is for the short last fragment: five whole fragments would count as 50 frames, but there are
    // 45.
    EXPECT_GE(frames, std::min(45, 10 * fragmentsBefore(cut)));
    EXPECT_LE(frames, 45);
  }
}

TEST(Dataset, ADamagedTrackIsAnErrorThatNamesIt) {
  const Recorded& rec = Recording();
  std::vector<std::uint8_t> bytes = ReadBytes(rec.file);
  // The first PNG's image data: depth of the first frame.
  const std::string idat = "IDAT";
  auto at = std::search(bytes.begin(), bytes.end(), idat.begin(), idat.end());
  ASSERT_NE(at, bytes.end());
  // The match begins at the chunk's type, so an offset of 8 skips the type and the first four data
  // bytes. The 32 bytes after that are changed in place; sizes and box structure stay intact,
  // which is why the file still opens and the error appears only on reading.
  for (int k = 8; k < 40; ++k) at[k] ^= 0x5a;
  auto reader = DatasetReader::OpenBytes(bytes, "damaged.mp4", {});
  ASSERT_TRUE(reader) << reader.Error();
  DatasetFrame f;
  DatasetReader::Next next;
  // Goes on until something other than a frame comes back, so that an End here would be told apart
  // from the expected Error.
  while ((next = (*reader)->Read(f)) == DatasetReader::Next::Frame) {}
  EXPECT_EQ(next, DatasetReader::Next::Error);
  EXPECT_NE((*reader)->Error().find("damaged.mp4: track \"depth\", frame 0"), std::string::npos)
      << (*reader)->Error();

  // In the runtime the damage is an I/O error, not the end of the file.
  const fs::path file = TempDir("damaged") / "damaged.mp4";
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // runtime opens the file.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  auto runtime = VimbraRuntime::Create("room", Small());
  ASSERT_TRUE(runtime);
  (*runtime)->SetEnabled(false);
  // The damage sits in the first frame, so it must already show when the dataset is set, not at a
  // later update.
  EXPECT_NE((*runtime)->SetPlaybackDataset(file.string()), AR_SUCCESS) << "not even one frame";
  EXPECT_EQ((*runtime)->PlaybackStatus(), ArPlaybackStatus::None);
}

TEST(Dataset, FilesThatAreNoDatasetAreRefusedWithTheReason) {
  const fs::path dir = TempDir("refused");
  std::ofstream(dir / "text.mp4") << "not a movie";
  struct Case {
    fs::path path;
    const char* reason;
  } cases[] = {{dir / "missing.mp4", "cannot open"}, {dir / "text.mp4", "cannot open"}};
  // The message must give both the reason and the path, so that a user can tell which file was
  // refused.
  for (const Case& c : cases) {
    auto reader = DatasetReader::Open(c.path.string());
    ASSERT_FALSE(reader);
    EXPECT_NE(reader.Error().find(c.reason), std::string::npos) << reader.Error();
    EXPECT_NE(reader.Error().find(c.path.string()), std::string::npos) << reader.Error();
  }
}

TEST(Dataset, RecordingReplacesThePreviousFileOnlyWhenComplete) {
  const fs::path dir = TempDir("replace");
  const fs::path file = dir / "Kelvaron.mp4";
  auto runtime = VimbraRuntime::Create("room", Small());
  ASSERT_TRUE(runtime);
  VimbraRuntime& rt = **runtime;
  ASSERT_EQ(rt.StartRecording({file.string()}), AR_SUCCESS);
  // More than one default fragment of 30 frames, so that the copy taken below holds a whole
  // fragment and a part of the next.
  for (int i = 0; i < 40; ++i) rt.Update(1.0 / 30.0);
  // While it records, the previous file stays and the new one grows beside it; a copy of it now
  // is what a killed run would leave.
  while (rt.Recording()->FramesWritten() < 35) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The final name must not appear before the recording is complete.
  EXPECT_FALSE(fs::exists(file));
  const fs::path partial = rt.Recording()->TemporaryPath();
  EXPECT_EQ(partial.parent_path(), dir);
  EXPECT_EQ(partial.filename().string().rfind("Kelvaron.partial-", 0), 0u) << partial;
  ASSERT_TRUE(fs::exists(partial));
  // Has to happen before StopRecording, after which the partial file is gone.
  fs::copy_file(partial, dir / "killed.mp4");
  ASSERT_EQ(rt.StopRecording(), AR_SUCCESS);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(partial));
  // Kept to show later that a failed start did not touch the finished file.
  const auto first = fs::file_size(file);

  auto killed = DatasetReader::Open((dir / "killed.mp4").string());
  ASSERT_TRUE(killed) << killed.Error();
  DatasetFrame f;
  int frames = 0;
  while ((*killed)->Read(f) == DatasetReader::Next::Frame) ++frames;
  EXPECT_GE(frames, 30) << "whole fragments of 30 frames before the kill";

  // A recording that cannot start leaves the file alone.
  EXPECT_NE(rt.StartRecording({(dir / "missing" / "Kelvaron.mp4").string()}), AR_SUCCESS);
  EXPECT_EQ(rt.RecordingStatus(), ArRecordingStatus::None);
  EXPECT_EQ(fs::file_size(file), first);

  // Destroying the runtime mid-recording finishes the file.
  ASSERT_EQ(rt.StartRecording({(dir / "quit.mp4").string()}), AR_SUCCESS);
  // Five frames are far less than a fragment, so they reach the file only if the destructor
  // finishes the recording properly.
  for (int i = 0; i < 5; ++i) rt.Update(1.0 / 30.0);
  // Destroys the runtime, so rt must not be used from here on.
  runtime->reset();
  auto quit = DatasetReader::Open((dir / "quit.mp4").string());
  ASSERT_TRUE(quit) << quit.Error();
  frames = 0;
  while ((*quit)->Read(f) == DatasetReader::Next::Frame) ++frames;
  EXPECT_EQ(frames, 5);
  EXPECT_FALSE((*quit)->EndedEarly());
}

// Checks the file with an independent reader: ffprobe must list the five tracks with their codecs
// and names. Skipped where ffprobe cannot be run.
TEST(Dataset, PlayersSeeItsTracks) {
  if (std::system("ffprobe -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffprobe";
  const Recorded& rec = Recording();
  const fs::path out = rec.file.parent_path() / "probe.txt";
  // The csv writer with p=0 leaves out the section name, so each stream prints as "codec,handler",
  // the form searched for below. The single quotes keep paths with spaces in one piece.
  const std::string command = "ffprobe -v error -show_entries stream=codec_name:stream_tags=handler_name -of csv=p=0 '" +
                              rec.file.string() + "' > '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* track : {"h264,camera", "png,depth", "png,raw_depth", "png,confidence", "mov_text,frames"})
    EXPECT_NE(listing.find(track), std::string::npos) << track << " in\n" << listing;
}

}  // namespace
}  // namespace kelvaron::vimbra
