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

  const std::string& CodecName() const { return codec_; }
  int FramesWritten() const { return frames_; }
  int Width() const { return width_; }    // of the video (even)
  int Height() const { return height_; }

 private:
  VideoWriter() = default;
  struct State;
  Result<void> Drain(bool flush);
  void FitInto(const Image8& image);

  std::unique_ptr<State> state_;
  std::string path_;
  std::string codec_;
  int sourceWidth_ = 0, sourceHeight_ = 0;
  int width_ = 0, height_ = 0;
  int frames_ = 0;
  bool closed_ = false;
};

}  // namespace kelvaron
