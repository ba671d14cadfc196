#pragma once
// Writes what the renderer shows: every n-th frame as a PNG ("frame_000001.png", ...) and/or all
// frames to an MP4 video. Attach it to a device; it detaches and finishes the video when destroyed.
//
//   FrameOutput out(device, {.directory = "out", .pngEvery = 10, .videoFile = "out/run.mp4"});
#include <memory>
#include <string>

#include "core/image.hpp"

namespace kelvaron {

class GlRenderDevice;
class VideoWriter;

class FrameOutput {
 public:
  struct Options {
    std::string directory;   // for PNG frames (created when missing)
    int pngEvery = 0;        // 0: no PNG frames
    std::string videoFile;   // empty: no video
    int framesPerSecond = 30;
  };
  FrameOutput(GlRenderDevice& device, Options options);
  ~FrameOutput();
  FrameOutput(const FrameOutput&) = delete;
  FrameOutput& operator=(const FrameOutput&) = delete;

  int FramesSeen() const { return _frames; }
  // The first failure (empty when all went well); later frames are still attempted.
  const std::string& Error() const { return _error; }
  // Finishes the video now.
  void Close();

 private:
  void OnFrame(const Image8& frame);

  GlRenderDevice& _device;
  Options _options;
  int _sinkId = 0;
  int _frames = 0;
  std::unique_ptr<VideoWriter> _video;
  bool _videoFailed = false;
  std::string _error;
};

}  // namespace kelvaron
