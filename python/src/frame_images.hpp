#pragma once
// A frame's images and, when asked for, its ground truth at every depth pixel, as plain C++: what
// kelvaron.Frame hands to Python, made without the interpreter (so without its lock).
#include <cstdint>
#include <memory>
#include <vector>

#include "backends/vimbra/vimbra_frame.hpp"

namespace kelvaron::python {

struct FrameImages {
  std::shared_ptr<const vimbra::CameraImages> camera;  // null without an image
  std::shared_ptr<const vimbra::DepthImage16> depth;
  std::shared_ptr<const vimbra::RawDepthImages> raw;
  // Row-major over the depth image; empty without truth.
  std::vector<float> trueDepth;            // metres along the viewing axis, 0 = nothing hit
  std::vector<float> trueNormals;          // x, y, z per pixel, 0 = nothing hit
  std::vector<std::int32_t> trueSurface;   // index into World::surfaces, -1 = nothing hit
};

// Makes (or takes from the runtime's worker) the frame's images; the truth costs a ray per depth
// pixel.
FrameImages MakeFrameImages(const vimbra::VimbraFrame& frame, bool truth);

}  // namespace kelvaron::python
