// Runs that end early keep their output: Ctrl-C and SIGTERM finish the video and the report,
// a killed run leaves a video that plays, a disk that fills up stops the run with a clear error,
// and bytes that are not UTF-8 in a demo file still give a valid report.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
}

#include "program.hpp"

extern char** environ;

namespace kelvaron::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kCheap = " --screen 270x585 --camera 160x120 --fixed-dt 0.1 --headless";

// Video frames the demuxer can read from the file (0 when it does not open).
int PlayableFrames(const fs::path& path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return 0;
  int frames = 0;
  if (avformat_find_stream_info(format, nullptr) >= 0) {
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
      frames += format->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&format);
  return frames;
}

// Starts the program in the background; its output goes to `log`.
pid_t Start(const std::string& arguments, const fs::path& log, const std::string& assets = {}) {
  std::string command = "exec " + std::string(KELVARON_APP) + " " + arguments + " > " +
                        log.string() + " 2>&1";
  if (!assets.empty()) command = "KELVARON_ASSETS=" + assets + " " + command;
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return -1;
  return pid;
}

// Waits up to a minute for `path` to appear.
bool WaitFor(const fs::path& path) {
  for (int i = 0; i < 600 && !fs::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return fs::exists(path);
}

TEST(InterruptedRuns, ARunStoppedBySignalOrKilledLeavesAVideoThatPlays) {
  const struct {
    int signal;
    int exitCode;  // -1: killed by the signal
  } cases[] = {{SIGTERM, 128 + SIGTERM}, {SIGINT, 128 + SIGINT}, {SIGKILL, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    ScratchDir out("interrupted_run");
    const pid_t pid = Start("run --frames 0 --out " + out.Path().string() +
                                " --screen 108x234 --camera 64x48 --fixed-dt 0.1 --headless",
                            out.Path() / "log.txt");
    ASSERT_GT(pid, 0);
    // Well past the encoder's look-ahead and a few keyframes (one a second at 10 frames a
    // second) before the signal.
    const bool running = WaitFor(out.Path() / "frame_000080.png");
    ::kill(pid, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(running) << ReadText(out.Path() / "log.txt");
    if (c.exitCode < 0) {
      EXPECT_TRUE(WIFSIGNALED(status));
      EXPECT_GE(PlayableFrames(out.Path() / "run.mp4"), 10);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << ReadText(out.Path() / "log.txt");
      EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
      EXPECT_GE(PlayableFrames(out.Path() / "run.mp4"), 80);
    }
  }
}

TEST(InterruptedRuns, AnInterruptedTourWritesItsVideoSheetAndReport) {
  ScratchDir root("interrupted_assets"), out("interrupted_tour");
  DemoAssets assets(root.Path());
  assets.Write("plain.json", R"({"name": "Plain", "objects": []})");
  assets.Write("later.json", R"({"name": "Later", "objects": []})");
  const pid_t pid = Start("tour --frames-per-demo 5000 --out " + out.Path().string() + kCheap,
                          out.Path() / "log.txt", root.Path().string());
  ASSERT_GT(pid, 0);
  const bool running = WaitFor(out.Path() / "tour.mp4");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const std::string log = ReadText(out.Path() / "log.txt");
  ASSERT_TRUE(running) << log;
  ASSERT_TRUE(WIFEXITED(status)) << log;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  const Json report = Json::parse(ReadText(out.Path() / "report.json"));
  EXPECT_EQ(report["abort"], "interrupted by SIGINT");
  EXPECT_FALSE(report["ok"].get<bool>());
  EXPECT_GT(report["frames"].get<int>(), 0);
  EXPECT_TRUE(fs::exists(out.Path() / "contact-sheet.png"));
  EXPECT_GT(PlayableFrames(out.Path() / "tour.mp4"), 0);
}

TEST(InterruptedRuns, AFullDiskStopsTheTourWithAClearError) {
  ScratchDir root("full_assets"), out("full_tour");
  DemoAssets assets(root.Path());
  for (const char* name : {"a", "b", "c", "d"})
    assets.Write(std::string(name) + ".json", R"({"name": ")" + std::string(name) + R"(", "objects": []})");
  // Files may not grow past 64 KiB: the video is the first to reach it, as a full disk would.
  const std::string command = "bash -c \"trap '' XFSZ; ulimit -f 64; exec " +
                              std::string(KELVARON_APP) + " tour --frames-per-demo 60 --out " +
                              out.Path().string() + kCheap + "\" 2>&1";
  FILE* pipe = popen(("KELVARON_ASSETS=" + root.Path().string() + " " + command).c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  EXPECT_NE(output.find("Cannot write the video"), std::string::npos) << output;
  const Json report = Json::parse(ReadText(out.Path() / "report.json"));
  EXPECT_NE(report["abort"].get<std::string>().find("cannot write the output"), std::string::npos);
  EXPECT_LT(report["demos"][3].value("visitFrames", 0) + report["demos"][3].value("frames", 0), 1)
      << "the tour stopped instead of writing on";
  for (const auto& entry : fs::directory_iterator(out.Path()))
    if (entry.path().extension() == ".png") EXPECT_GT(fs::file_size(entry.path()), 0u) << entry.path();
}

TEST(InterruptedRuns, BytesThatAreNotUtf8StillGiveAValidReport) {
  ScratchDir root("latin1_assets"), out("latin1_tour");
  DemoAssets assets(root.Path());
  assets.Write("latin.json", "{\"name\": \"Caf\xe9\", \"caption\": \"Caf\xe9 \xff\", \"objects\": "
                             "[{\"name\": \"X\", \"components\": [{\"type\": \"No\xe9\"}]}]}");
  auto o = RunProgram("tour --frames-per-demo 3 --out " + out.Path().string() + kCheap,
                      assets.Environment());
  EXPECT_EQ(o.exitCode, 1) << o.output;
  const Json report = Json::parse(ReadText(out.Path() / "report.json"));  // throws on bad UTF-8
  ASSERT_EQ(report["demos"].size(), 1u);
  // The file is no valid JSON either; the message quoting its bytes is made valid UTF-8.
  const std::string failure = report["demos"][0]["failure"].get<std::string>();
  EXPECT_NE(failure.find("not valid JSON"), std::string::npos) << failure;
  EXPECT_NE(failure.find("\uFFFD"), std::string::npos) << failure;
}

// GNU timeout signals the program and then its process group: two SIGTERMs within a moment are
// one request to stop cleanly, not a second one to stop at once.
TEST(InterruptedRuns, TwoSignalsWithinAMomentAreOneRequestToStopCleanly) {
  ScratchDir out("repeated_signals");
  const pid_t pid = Start("run --frames 0 --out " + out.Path().string() +
                              " --screen 108x234 --camera 64x48 --fixed-dt 0.1 --headless",
                          out.Path() / "log.txt");
  ASSERT_GT(pid, 0);
  const bool running = WaitFor(out.Path() / "frame_000040.png");
  ::kill(pid, SIGTERM);
  // Far enough apart that the kernel does not merge them into one.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const std::string log = ReadText(out.Path() / "log.txt");
  ASSERT_TRUE(running) << log;
  ASSERT_TRUE(WIFEXITED(status)) << log;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_GE(PlayableFrames(out.Path() / "run.mp4"), 40);
}

TEST(InterruptedRuns, AnInterruptedRecordingIsFinishedWithItsFrames) {
  ScratchDir out("interrupted_record");
  const fs::path file = out.Path() / "rec.mp4";
  const pid_t pid = Start("dataset record --frames 100000 --camera 64x48 --out " + file.string(),
                          out.Path() / "log.txt");
  ASSERT_GT(pid, 0);
  // Recording once its partial file has grown past its header.
  bool running = false;
  for (int i = 0; i < 600 && !running; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const auto& entry : fs::directory_iterator(out.Path()))
      if (entry.path().filename().string().rfind("rec.partial-", 0) == 0 && fs::file_size(entry.path()) > 20000)
        running = true;
  }
  ::kill(pid, SIGTERM);
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const std::string log = ReadText(out.Path() / "log.txt");
  ASSERT_TRUE(running) << log;
  ASSERT_TRUE(WIFEXITED(status)) << log;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << log;
  auto info = RunProgram("dataset info " + file.string());
  EXPECT_EQ(info.exitCode, 0) << info.output;
  EXPECT_EQ(info.output.find("ends early"), std::string::npos) << info.output;
  EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 2)
      << "the recording and the log, no partial file";
}

}  // namespace
}  // namespace kelvaron::testing
