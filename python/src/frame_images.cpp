/*
 * Collects a frame's shared images and, on request, casts one query per depth pixel into flat
 * arrays that start out as "nothing hit".
 */
#include "frame_images.hpp"

namespace kelvaron::python {

FrameImages MakeFrameImages(const vimbra::VimbraFrame& f, bool truth) {
  FrameImages images;
  images.camera = f.Camera();
  images.depth = f.Depth();
  // Left null unless the status is AR_SUCCESS, so callers must test it.
  images.raw = f.RawDepthStatus() == AR_SUCCESS ? f.Raw() : nullptr;
  if (!truth) return images;
  const CameraIntrinsics& d = f.DepthIntrinsics();
  const int w = d.ImageDimensions.x, h = d.ImageDimensions.y;
  images.trueDepth = f.TrueDepthImage();
  images.trueNormals.assign(std::size_t(w) * std::size_t(h) * 3, 0.0f);
  images.trueSurface.assign(std::size_t(w) * std::size_t(h), -1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const vimbra::SurfaceSample s = f.TrueSurfaceAtDepthPixel(x, y);
      if (!s.hit) continue;
      // With w = 160, pixel (2, 1) gives i = 162 and normals at 486 to 488.
      const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
      images.trueSurface[i] = s.surface;
      for (int k = 0; k < 3; ++k) images.trueNormals[i * 3 + std::size_t(k)] = s.normal[k];
    }
  }
  return images;
}

}  // namespace kelvaron::python
