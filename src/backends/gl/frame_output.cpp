/*
 * Receives each rendered frame through a sink on the device and writes it as a numbered PNG, a
 * video frame or both. The video is opened on the first frame, because its size comes from that
 * frame. The first error is kept and ends the output.
 */
#include "backends/gl/frame_output.hpp"

#include <cstdio>
#include <filesystem>

#include "backends/gl/gl_render_device.hpp"
#include "backends/gl/video_writer.hpp"
#include "core/log.hpp"

namespace kelvaron {

FrameOutput::FrameOutput(GlRenderDevice& device, Options options)
    : _device(device), _options(std::move(options)) {
  if (_options.pngEvery > 0 && !_options.directory.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(_options.directory, ec);
  }
  _sinkId = _device.AddFrameSink([this](const Image8& frame) { OnFrame(frame); });
}

// The sink captures `this`, so it is removed before the video is closed and the members go.
FrameOutput::~FrameOutput() {
  _device.RemoveFrameSink(_sinkId);
  Close();
}

void FrameOutput::Close() {
  if (!_video) return;
  // An earlier error is kept, as it is the first cause.
  if (auto closed = _video->Close(); !closed && _error.empty()) _error = closed.Error();
  _video.reset();
}

void FrameOutput::OnFrame(const Image8& frame) {
  if (!_error.empty()) return;  // a full disk: nothing more is written
  ++_frames;
  auto fail = [this](const std::string& message) {
    if (_error.empty()) {
      _error = message;
      Log::Error(message);
    }
  };
  // The count is already raised, so the first frame is always written: with pngEvery 10, frames 1,
  // 11, 21 and so on. A failed PNG doesn't return, so the same frame still goes to the video.
  if (_options.pngEvery > 0 && (_frames - 1) % _options.pngEvery == 0) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", _frames);
    const std::string path = (std::filesystem::path(_options.directory) / name).string();
    if (auto written = WritePng(path, frame, 3); !written) fail(written.Error());
  }
  if (_options.videoFile.empty() || _videoFailed) return;
  if (!_video) {
    auto opened = VideoWriter::Open(_options.videoFile, frame.width, frame.height,
                                    _options.framesPerSecond);
    if (!opened) {
      _videoFailed = true;
      fail(opened.Error());
      return;
    }
    _video = std::move(opened).Value();
  }
  if (auto written = _video->Write(frame); !written) fail(written.Error());
}

}  // namespace kelvaron
