/*
 * Registers a frame sink on the device and, for the frames it receives, writes PNGs at the chosen
 * interval and appends to a video. The first error is kept and stops all later writing, but the
 * video is still closed.
 */
#include "backends/gl/frame_output.hpp"

#include <cstdio>
#include <filesystem>

#include "backends/gl/gl_render_device.hpp"
#include "backends/gl/video_writer.hpp"
#include "core/log.hpp"

namespace kelvaron {

FrameOutput::FrameOutput(GlRenderDevice& device, Options options)
    : device_(device), options_(std::move(options)) {
  if (options_.pngEvery > 0 && !options_.directory.empty()) {
    // The error code overload keeps a failed creation from throwing; error_ stays empty at this
    // point.
    std::error_code ec;
    std::filesystem::create_directories(options_.directory, ec);
  }
  sinkId_ = device_.AddFrameSink([this](const Image8& frame) { OnFrame(frame); });
}

FrameOutput::~FrameOutput() {
  // Detach before closing, so that no frame arrives while the video is being finished.
  device_.RemoveFrameSink(sinkId_);
  Close();
}

void FrameOutput::Close() {
  if (!video_) return;
  if (auto closed = video_->Close(); !closed && error_.empty()) error_ = closed.Error();
  video_.reset();
}

void FrameOutput::OnFrame(const Image8& frame) {
  if (!error_.empty()) return;  // a full disk: nothing more is written
  ++frames_;
  auto fail = [this](const std::string& message) {
    if (error_.empty()) {
      error_ = message;
      Log::Error(message);
    }
  };
  // With pngEvery at 10, frames 1, 11 and 21 are written, the second as frame_000011.png.
  if (options_.pngEvery > 0 && (frames_ - 1) % options_.pngEvery == 0) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", frames_);
    const std::string path = (std::filesystem::path(options_.directory) / name).string();
    if (auto written = WritePng(path, frame, 3); !written) fail(written.Error());
  }
  if (options_.videoFile.empty() || videoFailed_) return;
  if (!video_) {
    // Opening waits for the first frame, as the video takes its size from it.
    auto opened = VideoWriter::Open(options_.videoFile, frame.width, frame.height,
                                    options_.framesPerSecond);
    if (!opened) {
      videoFailed_ = true;
      fail(opened.Error());
      return;
    }
    video_ = std::move(opened).Value();
  }
  if (auto written = video_->Write(frame); !written) fail(written.Error());
}

}  // namespace kelvaron
