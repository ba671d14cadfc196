#pragma once
// `kelvaron run --dump-depth DIR` and `--dump-depth-preview DIR`: after every frame in which the
// depth hub has depth, write what the sensor delivers, in the depth image's own orientation (row 0
// at the top), as PNG images named by the frame's number in the run (from 0000, so frames without
// depth leave gaps).
//
// Values (--dump-depth), exactly as the hub holds them, for other tools:
//   DIR/depth_NNNN.png       smoothed depth, 16-bit grey, millimetres, 0 = no depth
//   DIR/raw_NNNN.png         raw depth, 16-bit grey, millimetres, 0 = a hole
//   DIR/confidence_NNNN.png  raw depth confidence, 8-bit grey (0..255), 0 = none
// Preview (--dump-depth-preview), for people:
//   DIR/depth_NNNN.png       smoothed depth, colour coded over 0..8 m, black for no depth
//   DIR/raw_NNNN.png         raw depth in the same colours, its holes black
//   DIR/confidence_NNNN.png  confidence as grey, black for none
#include <string>

#include "core/result.hpp"
#include "engine/engine_system.hpp"

namespace kelvaron {

enum class DepthDumpKind { Values, Preview };

class DepthDump : public EngineSystem {
 public:
  explicit DepthDump(std::string directory, DepthDumpKind kind = DepthDumpKind::Values,
                     float maxMetres = 8.0f);

  // Creates the directory; the error says why it cannot be.
  Result<void> Prepare() const;
  void EndFrame(Engine& engine) override;

  int FramesWritten() const { return _framesWritten; }

 private:
  Result<void> WriteValues(long long frame, int width, int height) const;
  Result<void> WritePreview(long long frame, int width, int height) const;

  std::string _directory;
  DepthDumpKind _kind;
  float _maxMetres;
  int _framesWritten = 0;
  bool _failed = false;  // after the first write error nothing more is tried
};

}  // namespace kelvaron
