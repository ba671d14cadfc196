// Datasets against hostile and unlucky files: outputs that are no regular file are refused, two
// writers of one file leave a whole one, FIFOs are refused, out-of-range numbers and unsound
// timestamps are errors naming the file, tables claiming more than the file holds are refused,
// and playback never loops without end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "backends/vimbra/dataset_playback.hpp"
#include "backends/vimbra/dataset_reader.hpp"
#include "backends/vimbra/dataset_records.hpp"
#include "backends/vimbra/dataset_writer.hpp"

namespace kelvaron::vimbra {
namespace {

namespace fs = std::filesystem;

fs::path TempDir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() /
                       ("kelvaron-dataset-hostile-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

DatasetHeader SmallHeader(std::uint32_t seed = 1) {
  DatasetHeader h;
  h.world = "test";
  h.source = "simulated";
  h.seed = seed;
  h.sensors.cameraSize = {32, 24};
  h.sensors.focalLength = {30, 30};
  h.sensors.principalPoint = {16, 12};
  h.sensors.depthSize = {16, 12};
  return h;
}

// A frame of records only (no images), at `ns`.
DatasetFrame RecordOnly(std::uint64_t index, std::int64_t ns) {
  DatasetFrame f;
  f.index = index;
  f.timestampNs = ns;
  f.screenSize = {32, 24};
  return f;
}

// Writes frames at the given times; the writer's own result.
Result<void> Write(const fs::path& file, const std::vector<std::int64_t>& times,
                   const DatasetHeader& header = SmallHeader()) {
  auto writer = DatasetWriter::Open(file.string(), header);
  if (!writer) return Fail(writer.Error());
  for (std::size_t i = 0; i < times.size(); ++i)
    if (auto ok = (*writer)->Append(RecordOnly(i, times[i])); !ok) return ok;
  return (*writer)->Finish();
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A copy of the file with `from` replaced by `to` (of the same length, so every box keeps its
// size), named "patched-N-NAME".
fs::path Patched(const fs::path& file, const std::string& from, const std::string& to) {
  static int copies = 0;
  EXPECT_EQ(from.size(), to.size());
  std::string bytes = ReadText(file);
  const std::size_t at = bytes.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
  const fs::path out =
      file.parent_path() / ("patched-" + std::to_string(++copies) + "-" + file.filename().string());
  std::ofstream(out, std::ios::binary) << bytes;
  return out;
}

// Reads every frame; the reader's error, or empty when it ended cleanly.
std::string ReadAll(const fs::path& file, int* frames = nullptr) {
  auto reader = DatasetReader::Open(file.string());
  if (!reader) return reader.Error();
  DatasetFrame f;
  DatasetReader::Next next;
  int n = 0;
  while ((next = (*reader)->Read(f)) == DatasetReader::Next::Frame) ++n;
  if (frames) *frames = n;
  return next == DatasetReader::Next::Error ? (*reader)->Error() : "";
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(DatasetHostile, AnOutputThatIsNoRegularFileIsRefusedAndKept) {
  const fs::path dir = TempDir("outputs");
  fs::create_directory(dir / "folder.mp4");
  ASSERT_EQ(::mkfifo((dir / "fifo.mp4").c_str(), 0600), 0);
  std::vector<fs::path> targets = {dir / "folder.mp4", dir / "fifo.mp4"};
  // A device node of the test's own (making one needs root); never a device of the machine's.
  if (::geteuid() == 0 && ::mknod((dir / "null.mp4").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
    targets.push_back(dir / "null.mp4");
  for (const fs::path& target : targets) {
    SCOPED_TRACE(target.string());
    const auto type = fs::status(target).type();
    auto written = Write(target, {0, 33'333'333});
    ASSERT_FALSE(written);
    EXPECT_TRUE(Contains(written.Error(), target.string() + ": exists and is not a regular file"))
        << written.Error();
    EXPECT_EQ(fs::status(target).type(), type);
  }
  // Nothing is left beside them.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_FALSE(Contains(entry.path().filename().string(), "partial")) << entry.path();
  if (targets.size() < 3) GTEST_SKIP() << "the device node case needs root";
}

TEST(DatasetHostile, ATargetTakenDuringTheRecordingIsNotReplaced) {
  const fs::path dir = TempDir("taken");
  const fs::path target = dir / "out.mp4";
  auto writer = DatasetWriter::Open(target.string(), SmallHeader());
  ASSERT_TRUE(writer) << writer.Error();
  ASSERT_TRUE((*writer)->Append(RecordOnly(0, 0)));
  ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
  auto finished = (*writer)->Finish();
  ASSERT_FALSE(finished);
  EXPECT_TRUE(Contains(finished.Error(), "not a regular file")) << finished.Error();
  EXPECT_EQ(fs::status(target).type(), fs::file_type::fifo);
  EXPECT_FALSE(fs::exists((*writer)->TemporaryPath()));
}

TEST(DatasetHostile, TwoWritersOfOneFileLeaveTheWholeFileOfTheLastToFinish) {
  const fs::path dir = TempDir("two");
  const fs::path target = dir / "same.mp4";
  auto first = DatasetWriter::Open(target.string(), SmallHeader(11));
  auto second = DatasetWriter::Open(target.string(), SmallHeader(22));
  ASSERT_TRUE(first && second);
  EXPECT_NE((*first)->TemporaryPath(), (*second)->TemporaryPath());
  EXPECT_EQ(fs::path((*first)->TemporaryPath()).parent_path(), dir) << "renamed within one folder";
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE((*first)->Append(RecordOnly(std::uint64_t(i), i * 33'333'333LL)));
    if (i < 25) ASSERT_TRUE((*second)->Append(RecordOnly(std::uint64_t(i), i * 33'333'333LL)));
  }
  ASSERT_TRUE((*second)->Finish());
  ASSERT_TRUE((*first)->Finish());
  int frames = 0;
  EXPECT_EQ(ReadAll(target, &frames), "");
  EXPECT_EQ(frames, 40);
  auto reader = DatasetReader::Open(target.string());
  ASSERT_TRUE(reader);
  EXPECT_EQ((*reader)->Header().seed, 11u) << "the last writer to finish";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(DatasetHostile, AFifoIsRefusedWithoutBlocking) {
  const fs::path dir = TempDir("fifo");
  const fs::path fifo = dir / "in.mp4";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto reader = DatasetReader::Open(fifo.string());
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.Error(), fifo.string() + ": not a regular file");
  auto playback = DatasetPlayback::Open(fifo.string(), true);
  ASSERT_FALSE(playback);
  EXPECT_EQ(playback.Error(), fifo.string() + ": not a regular file");
}

TEST(DatasetHostile, OutOfRangeNumbersAreErrorsNamingTheFileAndTheKey) {
  // The texts themselves, as the writer makes them, with one number out of range.
  nlohmann::json header = nlohmann::json::parse(WriteDatasetHeader(SmallHeader()));
  nlohmann::json record = nlohmann::json::parse(WriteFrameRecord(RecordOnly(0, 0)));
  const struct {
    const char* what;
    bool isHeader;
    const char* key;
    nlohmann::json value;
  } cases[] = {
      {"seed 1e300", true, "seed", 1e300},
      {"negative seed", true, "seed", -1},
      {"time 1e308", false, "t", 1e308},
      {"fractional index", false, "i", 1.5},
      {"orientation 1e20", false, "orientation", 1e20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    nlohmann::json j = c.isHeader ? header : record;
    j[c.key] = c.value;
    bool camera = false, depth = false;
    const std::string error = c.isHeader ? ReadDatasetHeader(j.dump()).Error()
                                         : ReadFrameRecord(j.dump(), camera, depth).Error();
    EXPECT_TRUE(Contains(error, std::string("\"") + c.key + "\": expected a whole number")) << error;
  }

  // In a file: the message names it, and the frame.
  const fs::path dir = TempDir("range");
  const fs::path file = dir / "range.mp4";
  ASSERT_TRUE(Write(file, {1'000'000'000'000'000'000, 1'000'000'000'033'333'333}, SmallHeader(4000000000u)));
  const std::string seed = ReadAll(Patched(file, "\"seed\":4000000000", "\"seed\":1e300     "));
  EXPECT_TRUE(Contains(seed, "-range.mp4: bad dataset header: \"seed\"")) << seed;
  const std::string time = ReadAll(Patched(file, "\"t\":1000000000033333333", "\"t\":1e308              "));
  EXPECT_TRUE(Contains(time, "-range.mp4: track \"frames\", frame 1: bad frame record: \"t\""))
      << time;
}

TEST(DatasetHostile, UnsoundTimestampsAreErrorsAndPlaybackEnds) {
  const fs::path dir = TempDir("times");
  const fs::path file = dir / "times.mp4";
  std::vector<std::int64_t> times;
  for (int i = 0; i < 6; ++i) times.push_back(1'000'000'000 + i * 33'333'333LL);
  ASSERT_TRUE(Write(file, times));
  ASSERT_EQ(ReadAll(file), "");
  // Frame 2 ten seconds on while its sample stays where it was; frame 3 before frame 2.
  const fs::path jump = Patched(file, "\"t\":1066666666", "\"t\":9999999999");
  const std::string jumped = ReadAll(jump);
  EXPECT_TRUE(Contains(jumped, "-times.mp4: track \"frames\", frame 2: timestamp 9999999999 ns lies"))
      << jumped;
  const fs::path back = Patched(file, "\"t\":1099999999", "\"t\":1000000000");
  const std::string backwards = ReadAll(back);
  EXPECT_TRUE(Contains(backwards, "frame 3: timestamp 1000000000 ns is before the previous frame's"))
      << backwards;

  // Played on a loop, the bad frame stops playback with its message; nothing spins.
  auto playback = DatasetPlayback::Open(jump.string(), true);
  ASSERT_TRUE(playback) << playback.Error();
  for (int i = 0; i < 10; ++i) (*playback)->Advance(1.0 / 30.0);
  EXPECT_EQ((*playback)->Status(), ArPlaybackStatus::IoError);
  EXPECT_TRUE(Contains((*playback)->Message(), "frame 2")) << (*playback)->Message();

  // Frames that all share one time loop at the camera's usual rate, not a nanosecond a pass.
  const fs::path still = dir / "still.mp4";
  ASSERT_TRUE(Write(still, {1'000'000'000, 1'000'000'000, 1'000'000'000}));
  auto looped = DatasetPlayback::Open(still.string(), true);
  ASSERT_TRUE(looped) << looped.Error();
  // Each pass shows the three frames at once, a frame time after the last pass.
  for (int i = 0; i < 30; ++i) (*looped)->Advance(1.0 / 30.0);
  EXPECT_EQ((*looped)->Status(), ArPlaybackStatus::Ok);
  EXPECT_NEAR(double((*looped)->FramesShown()), 90.0, 6.0);
}

// Files the fuzzer found that claimed tables far larger than themselves (gigabytes from a few
// kilobytes): refused with the box that lies, before the demuxer allocates for it.
TEST(DatasetHostile, TablesLargerThanTheFileAreRefused) {
  int found = 0;
  for (const auto& entry : fs::directory_iterator("fuzz/corpus/dataset")) {
    if (entry.path().filename().string().rfind("oom-", 0) != 0) continue;
    ++found;
    SCOPED_TRACE(entry.path().string());
    const std::string error = ReadAll(entry.path());
    EXPECT_TRUE(Contains(error, entry.path().string() + ": box \"")) << error;
    EXPECT_TRUE(Contains(error, "entries, more than")) << error;
  }
  EXPECT_GT(found, 0) << "no reproducers in fuzz/corpus/dataset";

  // A sample run of a good file claiming a hundred million samples.
  const fs::path dir = TempDir("tables");
  const fs::path file = dir / "run.mp4";
  ASSERT_TRUE(Write(file, {0, 33'333'333, 66'666'666}));
  std::string bytes = ReadText(file);
  const std::size_t trun = bytes.find("trun");
  ASSERT_NE(trun, std::string::npos);
  const std::uint32_t claim = 100'000'000;
  for (int k = 0; k < 4; ++k) bytes[trun + 8 + std::size_t(k)] = char(claim >> (24 - 8 * k));
  std::ofstream(dir / "claims.mp4", std::ios::binary) << bytes;
  const std::string error = ReadAll(dir / "claims.mp4");
  EXPECT_TRUE(Contains(error, "claims.mp4: box \"trun\" at byte ")) << error;
  EXPECT_TRUE(Contains(error, "claims 100000000 entries")) << error;
}

}  // namespace
}  // namespace kelvaron::vimbra
