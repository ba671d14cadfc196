#pragma once
// Writes RGBA frames to an MP4 file: H.264 when the encoder is available, MPEG-4 Visual otherwise.
// Frames are converted to YUV 4:2:0; odd sizes are scaled to the next smaller even size.
#include <memory>
#include <string>

#include "core/image.hpp"
#include "core/result.hpp"

namespace kelvaron {

class VideoWriter {
 public:
  static Result<std::unique_ptr<VideoWriter>> Open(const std::string& path, int width, int height,
                                                   int framesPerSecond = 30);
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // An RGBA frame, top row first. Frames of another size than the one given at Open are scaled to
  // fit and letterboxed.
  Result<void> Write(const Image8& frame);
  // Flushes the encoder and finishes the file; the destructor does it too.
  Result<void> Close();

  const std::string& CodecName() const { return _codec; }
  int FramesWritten() const { return _frames; }
  int Width() const { return _width; }    // of the video (even)
  int Height() const { return _height; }

 private:
  VideoWriter() = default;
  struct State;
  Result<void> Drain(bool flush);
  void FitInto(const Image8& image);

  std::unique_ptr<State> _state;
  std::string _path;
  std::string _codec;
  int _sourceWidth = 0, _sourceHeight = 0;
  int _width = 0, _height = 0;
  int _frames = 0;
  bool _closed = false;
};

}  // namespace kelvaron
