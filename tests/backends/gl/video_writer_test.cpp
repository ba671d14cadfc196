// MP4 output: the file re-opens with the demuxer with the frames and size written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "backends/gl/video_writer.hpp"

namespace kelvaron::testing {
namespace {

// Synthetic gradient frames go through VideoWriter into a file, and libavformat then opens that
// file to tell what really got there. ProbeVideo fills a Probe, whose zeros and empty codec stand
// for a file that could not be opened or has no video stream. The tests end the writer in
// different ways, by Close, by its destructor or by a killed process, and probe only once it is
// gone.
struct Probe {
  int frames = 0;
  int width = 0;
  int height = 0;
  std::string codec;
};

Probe ProbeVideo(const std::string& path) {
  Probe p;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return p;
  avformat_find_stream_info(format, nullptr);
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream >= 0) {
    p.width = format->streams[stream]->codecpar->width;
    p.height = format->streams[stream]->codecpar->height;
    p.codec = avcodec_get_name(format->streams[stream]->codecpar->codec_id);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
      // The demuxer hands out one packet per video frame, so counting packets gives the frame
      // count without decoding.
      if (packet->stream_index == stream) ++p.frames;
      // av_read_frame returns a new reference each time; without this the previous packet's buffer
      // would leak.
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&format);
  return p;
}

Image8 Gradient(int w, int h, int t) {
  Image8 image(w, h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The cast wraps modulo 256: at x = 63, t = 4 gives 256, stored as 0.
      image.At(x, y, 0) = static_cast<std::uint8_t>(x * 4 + t);
      image.At(x, y, 1) = static_cast<std::uint8_t>(y * 4);
      image.At(x, y, 2) = static_cast<std::uint8_t>(t * 8);
      image.At(x, y, 3) = 255;
    }
  return image;
}

TEST(VideoWriterTest, WrittenVideoReopensWithItsFrameCountAndSize) {
  const auto path = (std::filesystem::temp_directory_path() / "kelvaron_video_test.mp4").string();
  {
    auto writer = VideoWriter::Open(path, 64, 48, 30);
    ASSERT_TRUE(writer) << writer.Error();
    for (int t = 0; t < 12; ++t) ASSERT_TRUE((*writer)->Write(Gradient(64, 48, t)));
    // A turned screen: fitted into the same video.
    ASSERT_TRUE((*writer)->Write(Gradient(48, 64, 0)));
    ASSERT_TRUE((*writer)->Close());
    EXPECT_EQ((*writer)->FramesWritten(), 13);
  }
  const Probe p = ProbeVideo(path);
  EXPECT_EQ(p.frames, 13);
  EXPECT_EQ(p.width, 64);
  EXPECT_EQ(p.height, 48);
  EXPECT_TRUE(p.codec == "h264" || p.codec == "mpeg4") << p.codec;
  std::filesystem::remove(path);
}

// The file is fragmented MP4: a run killed while writing leaves a video that plays up to its
// last whole fragment (one a second).
TEST(VideoWriterTest, AVideoWhoseWriterIsKilledStillPlays) {
  const auto path = (std::filesystem::temp_directory_path() /
                     ("kelvaron_killed_" + std::to_string(::getpid()) + ".mp4")).string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto writer = VideoWriter::Open(path, 64, 48, 30);
    // The child leaves by _exit, as returning would run the rest of the test program a second
    // time. Codes 3 and 4 tell a failed open from a failed write, and neither counts as a signal
    // in the parent's check.
    if (!writer) ::_exit(3);
    for (int t = 0; t < 100; ++t)
      if (!(*writer)->Write(Gradient(64, 48, t))) ::_exit(4);
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed before it was killed: " << status;
  const Probe p = ProbeVideo(path);
  // 100 frames at 30 a second make 3.3 seconds; at least one whole one-second fragment, 30 frames,
  // must have reached the file.
  EXPECT_GE(p.frames, 30);
  EXPECT_EQ(p.width, 64);
  std::filesystem::remove(path);
}

TEST(VideoWriterTest, AFullDiskIsAnError) {
  auto writer = VideoWriter::Open("/dev/full", 64, 48, 30);
  // Buffering decides whether opening, a later write or closing meets the full device first, so an
  // error from any of the three will do.
  bool failed = !writer;
  for (int t = 0; t < 100 && !failed; ++t) failed = !(*writer)->Write(Gradient(64, 48, t));
  if (!failed) failed = !(*writer)->Close();
  EXPECT_TRUE(failed);
}

TEST(VideoWriterTest, OddSizesBecomeEvenAndBadPathsFail) {
  const auto path = (std::filesystem::temp_directory_path() / "kelvaron_video_odd.mp4").string();
  {
    auto writer = VideoWriter::Open(path, 65, 49);
    ASSERT_TRUE(writer) << writer.Error();
    ASSERT_TRUE((*writer)->Write(Gradient(65, 49, 1)));
  }  // closed by the destructor
  const Probe p = ProbeVideo(path);
  EXPECT_EQ(p.frames, 1);
  // 65 by 49 is rounded down to even numbers, not up.
  EXPECT_EQ(p.width, 64);
  EXPECT_EQ(p.height, 48);
  std::filesystem::remove(path);

  auto bad = VideoWriter::Open("/nonexistent/dir/x.mp4", 64, 48);
  EXPECT_FALSE(bad);
  EXPECT_NE(bad.Error().find("/nonexistent/dir/x.mp4"), std::string::npos);
}

}  // namespace
}  // namespace kelvaron::testing
