#pragma once
// `kelvaron run --dump-depth DIR`: after every frame in which the depth hub has depth, writes what
// the sensor sees as PNG images, in the depth image's own orientation (row 0 at the top):
//   DIR/depth_NNNN.png       smoothed depth, colour coded over 0..8 m, black for no depth
//   DIR/raw_NNNN.png         raw depth in the same colours, its holes black
//   DIR/confidence_NNNN.png  raw depth confidence as grey, black for none
// NNNN is the frame's number in the run (from 0000), so frames without depth leave gaps.
#include <string>

#include "core/result.hpp"
#include "engine/engine_system.hpp"

namespace kelvaron {

class DepthDump : public EngineSystem {
 public:
  explicit DepthDump(std::string directory, float maxMetres = 8.0f);

  // Creates the directory; the error says why it cannot be.
  Result<void> Prepare() const;
  void EndFrame(Engine& engine) override;

  int FramesWritten() const { return framesWritten_; }

 private:
  std::string directory_;
  float maxMetres_;
  int framesWritten_ = 0;
  bool failed_ = false;  // after the first write error nothing more is tried
};

}  // namespace kelvaron
