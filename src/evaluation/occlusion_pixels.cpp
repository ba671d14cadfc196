#include "evaluation/occlusion_pixels.hpp"

namespace kelvaron::evaluation {

OcclusionTally TallyOcclusion(const OcclusionRenders& r, const vimbra::VimbraFrame& frame,
                              float limit, float maxDistance) {
  OcclusionTally tally;
  const int w = r.occluded.width, h = r.occluded.height;
  if (r.plain.width != w || r.plain.height != h || r.camera.width != w || r.camera.height != h ||
      r.windowDepth.size() != std::size_t(w) * std::size_t(h))
    return tally;
  for (int row = 0; row < h; ++row) {
    const int y = h - 1 - row;  // screen pixels count from the bottom
    for (int x = 0; x < w; ++x) {
      const float d = r.windowDepth[static_cast<std::size_t>(y * w + x)];
      if (d >= 1.0f) continue;
      // How far the final pixel moved from the virtual colour towards the camera image.
      float along = 0, span = 0;
      for (int c = 0; c < 3; ++c) {
        const float v = r.plain.At(x, row, c), cam = r.camera.At(x, row, c), f = r.occluded.At(x, row, c);
        along += (f - v) * (cam - v);
        span += (cam - v) * (cam - v);
      }
      if (span < 40.0f * 40.0f) continue;  // camera and virtual colour too alike to judge
      const bool hidden = along / span > 0.5f;
      const Vec2 ndc((x + 0.5f) / w * 2 - 1, (y + 0.5f) / h * 2 - 1);
      const Vec4 view = r.inverseProjection * Vec4(ndc, d * 2 - 1, 1);
      const float virtualDepth = view.z / view.w;
      const vimbra::SurfaceSample real = frame.TrueSurfaceAtScreenPixel(x, y);
      if (!real.hit || real.depth > maxDistance) continue;
      if (virtualDepth - real.depth > limit) {
        ++tally.behind;
        tally.behindHidden += hidden;
      } else if (virtualDepth < real.depth) {
        ++tally.front;
        tally.frontShown += !hidden;
      }
    }
  }
  return tally;
}

}  // namespace kelvaron::evaluation
